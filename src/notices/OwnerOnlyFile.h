#pragma once

#include <QString>

namespace quorvel {

// A small text file only its owner may read or write, for secrets such as
// an address with a token in it. Written whole or not at all; the rights
// are set before the text is in it, so it is never readable by others. A
// symbolic link at the name is replaced by the file, never written through.
bool writeOwnerOnlyFile(const QString& path, const QString& text);
// Its text, at most cap bytes of it; empty when missing, and when the name is
// not a plain file (a link, a FIFO, a device or a folder), which is then
// neither read nor changed. A file others may read is tightened first.
QString readOwnerOnlyFile(const QString& path, qint64 cap);

} // namespace quorvel

#pragma once

#include <QString>

class QFile;

namespace quorvel {

// Opens the file for reading only when it is a regular file: a FIFO, a
// device (a link to /dev/zero) or a folder is refused without waiting for a
// writer. False, with the file closed, otherwise.
bool openRegularFileForReading(QFile& file, const QString& path);

} // namespace quorvel

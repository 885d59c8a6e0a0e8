#pragma once

#include <QString>

class QFile;

namespace quorvel {

// What opening does with a symbolic link at the path.
enum class LinkUse {
    Follow, // the link's target is opened, when it is a regular file
    Refuse, // a link is refused whatever it points to
};

// Opens the file for reading only when it is a regular file: a FIFO, a
// device (a link to /dev/zero) or a folder is refused without waiting for a
// writer. False, with the file closed, otherwise.
bool openRegularFileForReading(QFile& file, const QString& path, LinkUse links = LinkUse::Follow);

} // namespace quorvel

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

bool openRegularFileForReading(QFile& file, const QString& path, LinkUse links)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.isFile() || (links == LinkUse::Refuse && (info.isSymLink() || info.isJunction())))
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#else
    // Opened without blocking, so a FIFO with no writer cannot hold us; what
    // is opened is then looked at, not the name, which could change between.
    const int noFollow = links == LinkUse::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd < 0)
        return false;
    struct stat status
    { };
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

} // namespace quorvel

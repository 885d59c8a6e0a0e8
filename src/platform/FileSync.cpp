/*
 * Flushes files and folders to the disk and replaces files by renaming, with Win32 calls on
 * Windows and POSIX calls elsewhere. replaceFile() sees to the name, not to the contents of
 * source, so a caller that needs those durable runs syncFile() on source first. On POSIX both
 * flushes share syncDescriptor(), and replaceFile() ends with a folder flush. Failures come back
 * as false, with a text for callers that pass an error string.
 */
#include "platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

#ifdef Q_OS_WIN

QString lastErrorText()
{
    return qt_error_string(static_cast<int>(GetLastError()));
}

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

#else

QString lastErrorText()
{
    return qt_error_string(errno);
}

// Opens `path` for a flush, retrying when a signal interrupts the call.
int openForSync(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool syncDescriptor(const QString& path, int flags, QString* error)
{
    const int fd = openForSync(path, flags);
    if (fd < 0) {
        setError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, lastErrorText()));
        return false;
    }
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // The reason is read before close(), which may overwrite errno.
    const QString reason = result != 0 ? lastErrorText() : QString();
    ::close(fd);
    if (result != 0) {
        setError(error, QStringLiteral("Cannot flush \"%1\": %2").arg(path, reason));
        return false;
    }
    return true;
}

#endif

} // namespace

#ifdef Q_OS_WIN

bool syncFile(const QString& path, QString* error)
{
    // FlushFileBuffers() needs a handle with write access, though nothing is written here. The
    // sharing flags allow for other handles that are open on the file.
    const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        setError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, lastErrorText()));
        return false;
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    // Taken before CloseHandle(), which may change the last error.
    const QString reason = flushed ? QString() : lastErrorText();
    CloseHandle(file);
    if (!flushed)
        setError(error, QStringLiteral("Cannot flush \"%1\": %2").arg(path, reason));
    return flushed;
}

bool syncFolder(const QString&, QString*)
{
    return true;
}

bool replaceFile(const QString& source, const QString& target, QString* error)
{
    // Write-through makes the call return only once the move has reached the disk; this takes the
    // place of the folder flush done on POSIX.
    if (!MoveFileExW(nativePath(source).c_str(), nativePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        setError(error, QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(source, target, lastErrorText()));
        return false;
    }
    return true;
}

#else

bool syncFile(const QString& path, QString* error)
{
    // fsync() accepts a descriptor opened for reading, so the file need not be writable.
    return syncDescriptor(path, O_RDONLY, error);
}

bool syncFolder(const QString& folder, QString* error)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    return syncDescriptor(folder, O_RDONLY | O_DIRECTORY, error);
}

bool replaceFile(const QString& source, const QString& target, QString* error)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(error, QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(source, target, lastErrorText()));
        return false;
    }
    // A false from here comes after the rename has taken effect: target already names the new
    // file, but the change may not survive a power loss.
    return syncFolder(QFileInfo(target).absolutePath(), error);
}

#endif

bool writeWholeFile(const QString& path, const QByteArray& contents, QString* error)
{
    QSaveFile file(path);
    // A short write counts as a failure and skips commit(); the destructor of QSaveFile then drops
    // the temporary file and the old one stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quorvel

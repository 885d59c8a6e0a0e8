#include "notices/OwnerOnlyFile.h"

#include "base/Logging.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace quorvel {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool writeOwnerOnlyFile(const QString& path, const QString& text)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // Not QSaveFile: it writes into the target of a link at the name. A
    // temporary file renamed over the name replaces the link itself.
    QTemporaryFile file(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    const QByteArray bytes = text.toUtf8();
    QString error;
    // The temporary file gets the rights before any byte of the text.
    const bool written = file.open() && file.setPermissions(kOwnerOnly) && file.write(bytes) == bytes.size()
                         && file.flush() && syncFile(file.fileName(), &error);
    file.close();
    if (!written || !replaceFile(file.fileName(), info.absoluteFilePath(), &error)) {
        logError(lcApp, QStringLiteral("Cannot write %1 owner-only: %2")
                            .arg(info.fileName(), error.isEmpty() ? file.errorString() : error));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

QString readOwnerOnlyFile(const QString& path, qint64 cap)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file;
    if (!openRegularFileForReading(file, path, LinkUse::Refuse)) {
        logError(lcApp, QStringLiteral("%1 is not a plain file (a link, a pipe, a device or a folder); not read")
                            .arg(info.fileName()));
        return {};
    }
    // The rights of the file opened, not of whatever the name points to now.
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kOwnerOnly);
    return QString::fromUtf8(file.read(cap));
}

} // namespace quorvel

/*
 * Performs the last step of an update. The file's permissions are changed first, then the marker
 * is written, and the installer is started last, so a failure in an earlier step means nothing
 * runs. A failed start removes the marker again.
 */
#include "updates/InstallerHandOver.h"

#include "base/Logging.h"
#include "platform/DetachedProcess.h"
#include "ui/DataFolderFiles.h"

#include <QFile>
#include <QFileInfo>

namespace quorvel {

namespace {

// One empty line, as the marker has always held.
const QByteArray kMarkerContent = QByteArrayLiteral("\r\n");

bool WriteMarker(const QString& path)
{
    QFile marker(path);
    // QFile buffers small writes, so the flush brings a write error out here, where it can still
    // stop the hand-over.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(kMarkerContent) != kMarkerContent.size()
        || !marker.flush()) {
        LogError(lcUpdates, QStringLiteral("Cannot write the update marker %1: %2").arg(path, marker.errorString()));
        return false;
    }
    return true;
}

} // namespace

QString UpdateMarkerPath(const QString& dataFolder)
{
    return dataFolder + kUpdateMarkerName;
}

bool HandOverToInstaller(const QString& installerPath, const QString& dataFolder)
{
    // The download creates its file with only read and write for the owner, so the execute bit has
    // to be added before the start.
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(installerPath, ownerOnly)) {
        LogError(lcUpdates, QStringLiteral("Cannot make the installer executable: ") + installerPath);
        return false;
    }
    const QString marker = UpdateMarkerPath(dataFolder);
    if (!WriteMarker(marker))
        return false;
    if (!StartDetachedProcess(installerPath, {}, QFileInfo(installerPath).absolutePath())) {
        LogError(lcUpdates, QStringLiteral("Cannot start the installer: ") + installerPath);
        QFile::remove(marker);
        return false;
    }
    LogMessage(lcUpdates, QStringLiteral("Installer started: ") + installerPath);
    return true;
}

} // namespace quorvel

#include "updates/InstallerHandOver.h"

#include "base/Logging.h"
#include "platform/DataFolderFiles.h"
#include "platform/DetachedProcess.h"

#include <QFile>
#include <QFileInfo>

namespace quorvel {

namespace {

// One empty line, as the marker has always held.
const QByteArray kMarkerContent = QByteArrayLiteral("\r\n");

bool writeMarker(const QString& path)
{
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || marker.write(kMarkerContent) != kMarkerContent.size() || !marker.flush()) {
        logError(lcUpdates, QStringLiteral("Cannot write the update marker %1: %2").arg(path, marker.errorString()));
        return false;
    }
    return true;
}

} // namespace

QString updateMarkerPath(const QString& dataFolder)
{
    return dataFolder + kUpdateMarkerName;
}

bool handOverToInstaller(const QString& installerPath, const QString& dataFolder)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(installerPath, ownerOnly)) {
        logError(lcUpdates, QStringLiteral("Cannot make the installer executable: ") + installerPath);
        return false;
    }
    const QString marker = updateMarkerPath(dataFolder);
    if (!writeMarker(marker))
        return false;
    if (!startDetachedProcess(installerPath, {}, QFileInfo(installerPath).absolutePath())) {
        logError(lcUpdates, QStringLiteral("Cannot start the installer: ") + installerPath);
        QFile::remove(marker);
        return false;
    }
    logMessage(lcUpdates, QStringLiteral("Installer started: ") + installerPath);
    return true;
}

} // namespace quorvel

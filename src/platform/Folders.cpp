#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvel {

namespace {
QString withTrailingSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

QString DataFolderFor(const QString& appDataLocation, const QString& workingDirectory)
{
    if (appDataLocation.isEmpty() || !QFileInfo(appDataLocation).isDir())
        return withTrailingSeparator(QDir(workingDirectory).absolutePath());
    return withTrailingSeparator(QDir(appDataLocation).absolutePath())
           + QStringLiteral("Quorvel/QuorvelAlert/");
}

QString DefaultDataFolder()
{
    return DataFolderFor(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QDir::currentPath());
}

QString ProgramFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString ProgramFilePath()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace quorvel

/*
 * Works out where the user's data and the program's own data live. The functions that choose a
 * data folder return it with a trailing slash, so file names can be appended directly.
 * defaultDataFolder() has the base location created first, because dataFolderFor() falls back to
 * the working directory when it is missing.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

QString dataFolderFor(const QString& appDataLocation, const QString& workingDirectory)
{
    // A base of /home/u/share gives /home/u/share/Quorvel/QuorvelAlert/, while the fallback is the
    // working directory itself, without subfolders. Neither is created here.
    if (appDataLocation.isEmpty() || !QFileInfo(appDataLocation).isDir())
        return withTrailingSeparator(QDir(workingDirectory).absolutePath());
    return withTrailingSeparator(QDir(appDataLocation).absolutePath()) + QStringLiteral("Quorvel/QuorvelAlert/");
}

QString ensureDataLocation(const QString& location)
{
    if (location.isEmpty() || QFileInfo(location).isDir())
        return location;
    // Only the last folder of a new path is narrowed to its owner. If creation fails, the location
    // is returned all the same and dataFolderFor() finds it missing.
    if (QDir().mkpath(location))
        QFile::setPermissions(location, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return location;
}

QString defaultDataFolder()
{
    return dataFolderFor(ensureDataLocation(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
                         QDir::currentPath());
}

QString programFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString programFilePath()
{
    return QCoreApplication::applicationFilePath();
}

QString programDataFolderFor(const QString& programFolder, const QString& probeFile, const QString& relativeDataFolder)
{
    const QDir program(programFolder);
    // A probe file beside the program wins over the installed layout.
    if (QFileInfo::exists(program.filePath(probeFile)))
        return withTrailingSeparator(program.absolutePath());
    // From /opt/q/bin, ../share/q becomes /opt/q/share/q.
    const QString installed = QDir::cleanPath(program.absoluteFilePath(relativeDataFolder));
    if (QFileInfo(installed).isDir())
        return withTrailingSeparator(installed);
    return withTrailingSeparator(program.absolutePath());
}

QString programDataFolder(const QString& probeFile)
{
    // Set by the build from the install layout (bin and data folders).
    return programDataFolderFor(programFolder(), probeFile, QStringLiteral(QUORVEL_DATA_FROM_BIN));
}

} // namespace quorvel

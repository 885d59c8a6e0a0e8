#pragma once

#include <QString>

namespace quorvel {

// The data folder for the given application-data location: that folder +
// "Quorvel/QuorvelAlert/" when it exists, else the working directory. Always
// absolute and ending in a separator, so file names append directly.
QString dataFolderFor(const QString& appDataLocation, const QString& workingDirectory);

// Makes the application-data location when it is missing (a fresh account
// may lack ~/.local/share), owner-only as the desktop's base directory rules
// ask, rather than let the data land in the working directory, which is the
// home folder when the program starts from a menu. Returns the location.
QString ensureDataLocation(const QString& location);

// The data folder of this user (application-data location of the platform,
// made when missing).
QString defaultDataFolder();

// The folder of the program file, ending in a separator.
QString programFolder();

// Full path of the running program file.
QString programFilePath();

// The folder of the program's read-only files (the results templates): the
// program folder when probeFile lies there (a build folder, a copy run in
// place), else the install's data folder, relativeDataFolder seen from the
// program folder ("../share/quorvel-alert" for <prefix>/bin), when that
// exists; else the program folder. Ends in a separator.
QString programDataFolderFor(const QString& programFolder, const QString& probeFile, const QString& relativeDataFolder);

// The same for the running program and the layout it was installed with.
QString programDataFolder(const QString& probeFile);

} // namespace quorvel

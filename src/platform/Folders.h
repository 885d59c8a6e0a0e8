#pragma once

#include <QString>

namespace quorvel {

// The data folder for the given application-data location: that folder +
// "Quorvel/QuorvelAlert/" when it exists, else the working directory. Always
// absolute and ending in a separator, so file names append directly.
QString DataFolderFor(const QString& appDataLocation, const QString& workingDirectory);

// The data folder of this user (application-data location of the platform).
QString DefaultDataFolder();

// The folder of the program file, ending in a separator.
QString ProgramFolder();

// Full path of the running program file.
QString ProgramFilePath();

} // namespace quorvel

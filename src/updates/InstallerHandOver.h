#pragma once

#include <QString>

namespace quorvel {

// Hands a verified installer over: makes it executable by its owner only,
// writes the "update" marker into the data folder and starts the installer
// detached, without arguments and with only the standard descriptors open. When the installer cannot be started the
// marker is taken back, so the next start does not act on an update that
// never ran. True when the installer was started.
bool handOverToInstaller(const QString& installerPath, const QString& dataFolder);

// The marker's path in the data folder.
QString updateMarkerPath(const QString& dataFolder);

} // namespace quorvel

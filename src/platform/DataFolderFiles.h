#pragma once

#include <QString>

namespace quorvel {

// Files in the data folder that the start-up, the bug report and the update
// download all know about.

// The log file inside the data folder.
QString logFilePathIn(const QString& dataFolder);

// Marker file written just before a downloaded installer starts.
inline const QString kUpdateMarkerName = QStringLiteral("update");

} // namespace quorvel

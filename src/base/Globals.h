#pragma once

#include <QString>
#include <atomic>

namespace quorvel {

// Process-wide values. The texts are written on the UI thread during start-up,
// before any worker exists, and only read afterwards.
extern QString gbSavePath;      // data folder, ends in a separator
extern QString gbDomain;        // edition host
extern QString gbTemplateFile;  // results page template file name
extern QString gbAppTitle;      // product title used in message texts
// The application title: the caption of the start-up error box, then the
// main window's final caption. Kept here rather than as Qt's application
// display name, which the window system would append to every caption.
extern QString gbApplicationTitle;

// Statement logging of SqlSelect/SqlExec; read by workers too.
extern std::atomic<bool> gbLogStatements;

inline const QString kProgramVersion = QStringLiteral("1.4.0");

} // namespace quorvel

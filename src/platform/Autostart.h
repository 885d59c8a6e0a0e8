#pragma once

#include <QString>

namespace quorvel {

// Starting the program when the user logs in. On Linux an XDG autostart entry
// in the user's config folder; on Windows the "Quorvel" value of the Run key.
namespace autostart {

// The command line written for the program file: the quoted path, then two
// blanks and "-minimize".
QString commandLineFor(const QString& programPath);

// The Exec value of the autostart entry: the same command line, with the
// program path escaped as desktop entries require (a dollar sign becomes "\\$",
// a percent sign "%%", a backslash four of them).
QString desktopExecFor(const QString& programPath);

bool isEnabled();
// Returns whether the entry now exists.
bool enable(const QString& programPath);
void disable();
// Where the entry lives (the autostart file on Linux).
QString entryPath();

} // namespace autostart
} // namespace quorvel

#pragma once

#include <QString>

namespace quorvel {

// Starting the program when the user logs in. On Linux an XDG autostart entry
// in the user's config folder; on Windows the "Quorvel" value of the Run key.
namespace Autostart {

// The command line written for the program file: the quoted path, then two
// blanks and "-minimize".
QString CommandLineFor(const QString& programPath);

// The Exec value of the autostart entry: the same command line, with the
// program path escaped as desktop entries require (a dollar sign becomes "\\$",
// a percent sign "%%", a backslash four of them).
QString DesktopExecFor(const QString& programPath);

bool IsEnabled();
// Returns whether the entry now exists.
bool Enable(const QString& programPath);
void Disable();
// Where the entry lives (the autostart file on Linux).
QString EntryPath();

} // namespace Autostart
} // namespace quorvel

#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// A command line that only asks about the program: its usage or its version.
// Answered before anything else happens (no window, no data folder, no
// network), then the program ends.
enum class InfoRequest { None, Usage, Version };

// arguments: the command line without the program's own name. "--help" or
// "-h" anywhere asks for the usage, "--version" or "-v" for the version; the
// usage wins when both are asked.
InfoRequest infoRequestFor(const QStringList& arguments);

// The text to print for the request, ending in a line break; empty for None.
QString infoText(InfoRequest request);

} // namespace quorvel

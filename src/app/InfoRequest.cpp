/*
 * Finds out whether the command line asks only for information, and supplies the text for it.
 * infoRequestFor turns the arguments into a request and infoText turns that request into a text.
 * Neither prints or exits, so both are left to the caller.
 */
#include "app/InfoRequest.h"

#include "base/ProgramVersion.h"

namespace quorvel {

namespace {

// The literals join into one string, so each line carries its own line break, the last one
// included.
const QString kUsage = QStringLiteral(
    "Usage: quorvel-alert [OPTION]\n"
    "Watches the marketplace for new wholesale lots and tells you about new listings.\n"
    "\n"
    "Only the first argument counts:\n"
    "  -minimize      start hidden in the system tray (the autostart entry uses it)\n"
    "  -dev           send the log to a log viewer on 127.0.0.1, port 4228\n"
    "  /x             forget the date of the last category download, and write the log file\n"
    "  any other      write the log file _logs/log.sil in the data folder\n"
    "  -h, --help     print this help and exit\n"
    "  -v, --version  print the version and exit\n"
    "\n"
    "A second start brings the running copy's window to the front; with -minimize it does nothing.\n"
    "\n"
    "Data:     ~/.local/share/Quorvel/QuorvelAlert/ (the alerts and results in DB.mdb)\n"
    "Settings: ~/.config/Quorvel/settings.ini\n"
    "\n"
    "Environment:\n"
    "  QUORVEL_SERVICE_HOST, QUORVEL_EDITION_HOST, QUORVEL_AFFILIATE_HOST\n"
    "                 the hosts the program talks to, each host or host:port\n"
    "  QUORVEL_CAMPAIGN_ID\n"
    "                 the affiliate campaign of item links\n"
    "With the built-in service host, the program starts quorvel-service when nothing\n"
    "answers there, and stops it when it ends. See quorvel-alert(1).\n");

// Compares whole arguments at any position and with case: "-minimize -h" asks for help, "--Help"
// does not.
bool asks(const QStringList& arguments, const char* longName, const char* shortName)
{
    return arguments.contains(QLatin1String(longName)) || arguments.contains(QLatin1String(shortName));
}

} // namespace

InfoRequest infoRequestFor(const QStringList& arguments)
{
    // Help is looked for first, so "-v -h" gives the usage text.
    if (asks(arguments, "--help", "-h"))
        return InfoRequest::Usage;
    if (asks(arguments, "--version", "-v"))
        return InfoRequest::Version;
    return InfoRequest::None;
}

QString infoText(InfoRequest request)
{
    // With no default label, a compiler can warn when a new request has no case here.
    switch (request) {
    case InfoRequest::None:
        break;
    case InfoRequest::Usage:
        return kUsage;
    case InfoRequest::Version:
        // Ends in a line break like the usage text, so both can be printed the same way.
        return QStringLiteral("quorvel-alert ") + kProgramVersion + QLatin1Char('\n');
    }
    // None ends up here and gives an empty text.
    return {};
}

} // namespace quorvel

#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// What the command line asks of this run. Only the first argument counts,
// compared exactly and with letter case.
struct StartOptions
{
    enum class Log { Off, Tcp, File };

    Log log = Log::Off;
    // "-minimize": start hidden in the tray.
    bool startMinimized = false;
    // "/x": forget the date of the last category download.
    bool resetSettings = false;
};

// arguments: the command line without the program's own name.
StartOptions startOptionsFor(const QStringList& arguments);

// Switches logging on as the options ask: the TCP log viewer or the log file
// in the data folder. A log file that cannot be opened leaves logging off.
void startLogging(const StartOptions& options, const QString& dataFolder);

// The results page template of this build's edition: the partner edition's
// when the build carries its skin (QUORVEL_EDITION_SKIN), else the base
// look's. The look itself never chooses it.
QString resultsTemplateFile();

// Creates the data folder with its missing parents; a failure shows later,
// when the database cannot be written.
bool createDataFolder(const QString& dataFolder);

enum class MarkerOutcome { MarkerRemoved, SettingsReset, Nothing };

// Right after an update the marker is removed and nothing is reset (failing to
// remove it is not reported: it is found again at the next start). Otherwise a
// reset deletes the "dlcats" value, without creating the key.
MarkerOutcome clearUpdateMarkerOrReset(const QString& dataFolder, bool resetRequested);

class InstanceLock;

// Provisions the database (template when missing, check, salvage of a
// damaged one, compaction) and opens the connection, then lets other copies
// of the program start, also on failure. False when the template cannot be
// written, the file lacks the program's tables or the connection cannot be
// opened, with *error saying in plain words what is wrong and where (a
// read-only file or folder, a full disk, no file at the name). *notice, when
// set, is to be shown before the start-up goes on (a damaged database, or a
// file that was none, was set aside and salvaged).
bool openDatabaseAtStart(const QString& dataFolder, InstanceLock& lock, QString* error, QString* notice = nullptr);

} // namespace quorvel

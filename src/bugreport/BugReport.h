#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// What the bug-report program gathers. Everything stays on this machine: the
// report is shown to the user, who may copy it or save it to a file.
struct BugReportFacts
{
    QString productTitle;
    QString version;
    QString system;
    QString dataFolder;
    QString integrity; // the database's integrity check, or why it did not run
    QString logSource; // where the log lines came from, or why there are none
    QStringList logTail; // the last lines of the log, oldest first
};

inline constexpr int kBugReportLogLines = 200;
// The most read of each log file, from its end: plenty for its last lines.
inline constexpr qint64 kLogTailBytes = 256 * 1024;

// The last count lines of the log: the current file, preceded by the file it
// rotated into when the current one holds fewer lines. Only regular files
// are read, and of each only its last kLogTailBytes.
QStringList lastLogLines(const QString& logFile, int count);

// Runs SQLite's integrity check on the database file, opened read-only.
// "ok" for a sound database, the check's findings otherwise, or why it could
// not run (a FIFO or a device in its place is not opened).
QString databaseIntegrity(const QString& databaseFile);

// The operating system, its kernel, the processor and the Qt version.
QString systemDescription();

// Gathers the facts for the program's data folder.
BugReportFacts gatherBugReport(const QString& productTitle, const QString& dataFolder);

// The report as plain text.
QString composeBugReport(const BugReportFacts& facts);

// The text with every control character but line feed and tab shown as the
// replacement character, so nothing read from a log can steer a terminal.
QString forTerminal(const QString& text);

} // namespace quorvel

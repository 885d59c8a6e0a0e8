/*
 * Collects what a bug report needs and turns it into plain text. gatherBugReport() does the
 * reading: version, system, database check and the end of the log go into one struct, which
 * composeBugReport() lays out without touching the disk. A missing log or a database that cannot
 * be opened becomes a sentence in the report instead of an error, so a report comes out either
 * way. forTerminal() is a separate last step for text that is printed.
 */
#include "bugreport/BugReport.h"

#include "base/ProgramVersion.h"
#include "platform/DataFolderFiles.h"
#include "platform/RegularFile.h"
#include "storage/Provisioning.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

namespace quorvel {

namespace {

// The lines in the file's last kLogTailBytes; the first of them is dropped
// when the tail begins inside it.
QStringList linesOf(const QString& path)
{
    QFile file;
    if (!openRegularFileForReading(file, path))
        return {};
    const qint64 start = qMax<qint64>(0, file.size() - kLogTailBytes);
    if (!file.seek(start))
        return {};
    // The file may grow while it is read: never more than the tail.
    QByteArray tail = file.read(kLogTailBytes);
    // Without a line break in the tail, indexOf gives -1 and nothing is removed. Cutting at a line
    // break also gets rid of a UTF-8 character split by the seek.
    if (start > 0)
        tail.remove(0, tail.indexOf('\n') + 1);
    QStringList lines = QString::fromUtf8(tail).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A closing line break leaves an empty piece behind: "a\\nb\\n" splits into "a", "b" and "".
    // An empty file ends up as no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList lastLogLines(const QString& logFile, int count)
{
    QStringList lines = linesOf(logFile);
    // The ".1" file holds the older entries, so its lines go in front. With 200 wanted, 30 in the
    // current file and 500 in the older one, the list has 530 lines and the last 200 start at
    // index 330.
    if (lines.size() < count)
        lines = linesOf(logFile + QStringLiteral(".1")) + lines;
    return lines.mid(qMax(qsizetype(0), lines.size() - count));
}

QString databaseIntegrity(const QString& databaseFile)
{
    if (!QFileInfo::exists(databaseFile))
        return QStringLiteral("no database at ") + databaseFile;
    {
        // SQLite would wait forever on a FIFO.
        QFile probe;
        if (!openRegularFileForReading(probe, databaseFile))
            return QStringLiteral("not checked: ") + databaseFile + QStringLiteral(" is no regular file");
    }
    // Connection names are shared by the whole process, and adding one under a name in use would
    // replace that connection; a fresh UUID rules this out.
    const QString name = QStringLiteral("bugreport-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString result;
    {
        // The inner scope ends the lives of db and query before removeDatabase(), which requires
        // that nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        // Read-only, so the check neither changes the file nor creates one. A lock held by another
        // connection is waited for up to 5 seconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            result = QStringLiteral("cannot open the database: ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA integrity_check"))) {
                result = QStringLiteral("the check failed: ") + query.lastError().text();
            } else {
                QStringList findings;
                // SQLite answers with the single row "ok" for a sound database, otherwise with one
                // row per problem found.
                while (query.next())
                    findings << query.value(0).toString();
                result = findings.isEmpty() ? QStringLiteral("no answer") : findings.join(QLatin1Char('\n'));
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString systemDescription()
{
    // One arg() call fills all five places together, so a percent sign inside a value is not taken
    // for a placeholder.
    return QStringLiteral("%1 (%2 %3, %4), Qt %5")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion()));
}

BugReportFacts gatherBugReport(const QString& productTitle, const QString& dataFolder)
{
    BugReportFacts facts;
    facts.productTitle = productTitle;
    facts.version = kProgramVersion;
    facts.system = systemDescription();
    facts.dataFolder = dataFolder;
    // Joined as they are: dataFolder has to end in a separator.
    facts.integrity = databaseIntegrity(dataFolder + kDatabaseFileName);
    const QString logFile = logFilePathIn(dataFolder);
    facts.logTail = lastLogLines(logFile, kBugReportLogLines);
    // Holds the path when there are lines to show, otherwise the advice on how to get a log.
    facts.logSource = facts.logTail.isEmpty()
                          ? QStringLiteral("no log at %1. To write one, start the program with an argument "
                                           "such as /x (quorvel-alert /x), repeat what went wrong, then report "
                                           "again")
                                .arg(logFile)
                          : logFile;
    return facts;
}

QString composeBugReport(const BugReportFacts& facts)
{
    QString report;
    report += facts.productTitle + QStringLiteral(" bug report\n\n");
    report += QStringLiteral("Version: ") + facts.version + QLatin1Char('\n');
    report += QStringLiteral("System: ") + facts.system + QLatin1Char('\n');
    report += QStringLiteral("Data folder: ") + facts.dataFolder + QLatin1Char('\n');
    report += QStringLiteral("\nDatabase integrity check:\n") + facts.integrity + QLatin1Char('\n');
    // The source goes in last, so a "%1" in its path stays as it is. Without a log this reads
    // "Last 0 lines of the log: no log at ...".
    report += QStringLiteral("\nLast %1 lines of the log: %2\n").arg(facts.logTail.size()).arg(facts.logSource);
    for (const QString& line : facts.logTail)
        report += line + QLatin1Char('\n');
    return report;
}

QString forTerminal(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        // Keeps escape sequences in log lines from changing colours or moving the cursor: the ESC
        // of "ESC[31m" becomes U+FFFD and "[31m" stays as readable text. Line breaks and tabs
        // remain because the layout needs them.
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace quorvel

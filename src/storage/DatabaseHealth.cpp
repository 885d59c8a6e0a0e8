#include "storage/DatabaseHealth.h"

#include "platform/FileSync.h"
#include "storage/PrivateConnection.h"
#include "storage/SqliteHandle.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace quorvel {

namespace {

// The check lists every fault it finds; the first few name the problem.
constexpr int kFindingsShown = 3;
// Steps of the engine between two looks at the stop flag.
constexpr int kStepsBetweenStopLooks = 1000;

HealthVerdict verdictOf(const QSqlError& error)
{
    switch (sqliteCode(error)) {
    case kSqliteBusy:
    case kSqliteLocked:
        return HealthVerdict::InUse;
    case kSqliteNotADatabase:
        return HealthVerdict::NotADatabase;
    case kSqliteInterrupt:
        return HealthVerdict::Stopped;
    case kSqliteError:
    case kSqliteCorrupt:
        return HealthVerdict::Damaged;
    default:
        // A full or read-only disk, a failing read, no right to the file:
        // nothing is known of the file itself, so it is not taken for damaged.
        return HealthVerdict::Unreadable;
    }
}

// The engine's own words name the problem; the driver's add nothing.
QString problemOf(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

DatabaseHealth failed(const QSqlError& error)
{
    return {verdictOf(error), problemOf(error), 0, 0};
}

// Runs a quick check. False with *error when it could not run; otherwise
// *findings holds what it found, and stays empty when it found nothing.
bool quickCheck(QSqlQuery& query, const QString& statement, QString* findings, QSqlError* error)
{
    if (!query.exec(statement)) {
        *error = query.lastError();
        return false;
    }
    // A row may hold several findings, one to a line.
    QStringList lines;
    while (query.next()) {
        for (const QString& line : query.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Lines starting with "***" are SQLite's headings and would use up one of the three
            // places. Of five findings the first three are kept, but the rows are still read to
            // the end so that a late error is seen.
            if (lines.size() < kFindingsShown && !line.startsWith(QLatin1String("***")))
                lines << line;
        }
    }
    // next() returns false both after the last row and on an error. Without this look, a check
    // interrupted halfway would pass as complete.
    if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    // A sound database answers with the single line "ok".
    if (lines != QStringList{QStringLiteral("ok")})
        *findings = lines.join(QStringLiteral("; "));
    return true;
}

// The engine's progress call: a nonzero answer interrupts the statement.
int stopAsked(void* flag)
{
    // Called on the thread that runs the statement while another may set the flag, hence the
    // atomic.
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

qint64 pragmaNumber(QSqlQuery& query, const char* pragma)
{
    return query.exec(QString::fromLatin1(pragma)) && query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

DatabaseHealth checkDatabase(const QString& path, CheckDepth depth, const CheckOptions& options)
{
    const PrivateConnection connection(path, options.readOnly);
    if (!connection.isOpen())
        return {HealthVerdict::Unreadable, connection.error(), 0, 0};
    if (options.stop) {
        sqlite3_progress_handler(sqliteHandleOf(connection.db()), kStepsBetweenStopLooks, &stopAsked,
                                 const_cast<std::atomic<bool>*>(options.stop));
    }
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);

    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
        return failed(query.lastError());
    QSet<QString> tables;
    while (query.next())
        tables.insert(query.value(0).toString().toLower());
    if (query.lastError().isValid())
        return failed(query.lastError());
    QStringList missing;
    for (const QString& table : kProgramTables) {
        if (!tables.contains(table))
            missing << table;
    }
    if (!missing.isEmpty())
        return {HealthVerdict::MissingTables, QStringLiteral("missing tables: ") + missing.join(QStringLiteral(", ")),
                0, 0};

    QString findings;
    QSqlError error;
    const QString statement = depth == CheckDepth::Whole ? QStringLiteral("PRAGMA quick_check")
                                                         : QStringLiteral("PRAGMA quick_check(alerts)");
    if (!quickCheck(query, statement, &findings, &error))
        return failed(error);
    if (!findings.isEmpty())
        return {HealthVerdict::Damaged, findings, 0, 0};

    DatabaseHealth health{HealthVerdict::Sound, {}, 0, 0};
    health.pageCount = pragmaNumber(query, "PRAGMA page_count");
    health.freePages = pragmaNumber(query, "PRAGMA freelist_count");
    return health;
}

QString quickCheckFindings(const QString& path)
{
    const PrivateConnection connection(path, true);
    if (!connection.isOpen())
        return connection.error();
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    QString findings;
    QSqlError error;
    if (!quickCheck(query, QStringLiteral("PRAGMA quick_check"), &findings, &error))
        return problemOf(error);
    return findings;
}

QString damageMarkerPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".damaged");
}

bool markDamaged(const QString& databasePath, const QString& problem)
{
    return writeWholeFile(damageMarkerPath(databasePath), problem.toUtf8() + '\n');
}

} // namespace quorvel

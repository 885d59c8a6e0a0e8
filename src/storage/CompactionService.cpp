/*
 * Copies a database into a compact new file in two stages: copyInto does the SQL work on a
 * connection of its own with a unique name, then compact checks and flushes what was written. A
 * stage runs only if the one before it succeeded. The hook hears of progress three times: when the
 * source has left its write-ahead log, when the copy is written and when it is synced.
 */
#include "storage/CompactionService.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "platform/FileSync.h"
#include "storage/DatabaseHealth.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace quorvel {

namespace {

// SQLITE_BUSY and SQLITE_LOCKED, with or without an extended code.
bool isLockError(const QSqlError& error)
{
    // The low byte is the primary code: the extended code 517 gives 517 & 0xff = 5, a busy
    // database. An error without a numeric code leaves ok false and counts as no lock.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 || code == 6);
}

CompactionResult failure(CompactionOutcome outcome, const QString& text)
{
    return {outcome, text};
}

} // namespace

CompactionService::CompactionService(ProvisionHook hook) : m_hook(std::move(hook)) { }

void CompactionService::notify(ProvisionStep step) const
{
    if (m_hook)
        m_hook(step);
}

CompactionResult CompactionService::compact(const QString& database, const QString& copy) const
{
    QUORVEL_LOG_SCOPE(lcStorage);
    // Opening a missing file would create an empty database in its place.
    if (!QFileInfo(database).isFile())
        return failure(CompactionOutcome::Failed, QStringLiteral("No database file: ") + database);

    const QString connection = QStringLiteral("quorvel-compaction-")
                               + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const CompactionResult result = copyInto(connection, database, copy);
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed. Both are
    // locals of copyInto, so they are gone by now, on its failing paths too.
    QSqlDatabase::removeDatabase(connection);
    if (result.outcome != CompactionOutcome::Compacted)
        return result;

    // Damage in the source can pass into the copy unnoticed; such a copy
    // must never take the database's place.
    const QString findings = quickCheckFindings(copy);
    // Text also comes back when the copy cannot be opened or the check cannot run, so such a copy
    // is deleted as well.
    if (!findings.isEmpty()) {
        QFile::remove(copy);
        return failure(CompactionOutcome::Failed, QStringLiteral("The compacted copy failed its check: ") + findings);
    }

    QString error;
    if (!syncFile(copy, &error))
        return failure(CompactionOutcome::Failed, error);
    notify(ProvisionStep::CopySynced);
    return result;
}

CompactionResult CompactionService::copyInto(const QString& connection, const QString& database,
                                             const QString& copy) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(database);
    // A connection held by someone else stays held: waiting would only delay the start.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open())
        return failure(CompactionOutcome::Failed, db.lastError().text());

    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !query.next()) {
        const QSqlError error = query.lastError();
        db.close();
        return failure(isLockError(error) ? CompactionOutcome::InUse : CompactionOutcome::Failed, error.text());
    }
    const QString mode = query.value(0).toString();
    // Comes after value(0), which needs the active row, and before VACUUM, which SQLite refuses
    // while another statement on the connection is still running.
    query.finish();
    if (mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0) {
        db.close();
        return failure(CompactionOutcome::InUse, QStringLiteral("Database still in journal mode ") + mode);
    }
    notify(ProvisionStep::SourceDetached);

    // The file name is bound, never pasted into the statement.
    if (!query.prepare(QStringLiteral("VACUUM INTO ?"))) {
        const QString error = query.lastError().text();
        db.close();
        return failure(CompactionOutcome::Failed, error);
    }
    query.addBindValue(copy);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        db.close();
        return failure(isLockError(error) ? CompactionOutcome::InUse : CompactionOutcome::Failed, error.text());
    }
    query.finish();
    db.close();
    notify(ProvisionStep::CopyWritten);
    return {CompactionOutcome::Compacted, {}};
}

} // namespace quorvel

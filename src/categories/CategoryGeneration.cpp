#include "categories/CategoryGeneration.h"

#include "base/Logging.h"
#include "categories/TwinTable.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"
#include "storage/SqliteHandle.h"
#include "storage/WaitingWriter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace quorvel {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

const QString kInsertSql =
    QStringLiteral("INSERT into %1 (cBOFE,cAPE,cEBID,cLevel,cName,cParentID,cExpired,cIAFC,cVirt,cLeaf,cORPA,cLSD,"
                   "cToken) VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12)")
        .arg(kNewCategoryTable);

// Whether two ids are the same text as the table compares them (its NOCASE
// folds ASCII letters only): the row is then a top-level category.
bool sameIdText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Binds the element's twelve texts and the token in place, each ended by a
// NUL, and runs the insert. An empty text binds as empty text, never NULL,
// so the table's checks see it.
bool insertOne(sqlite3* db, sqlite3_stmt* insert, const CategoryFeed& feed, int index, const QByteArray& token)
{
    for (int slot = 0; slot < kCategoryFieldCount; ++slot)
        sqlite3_bind_text(insert, slot + 1, feed.fieldText(index, slot), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, kCategoryFieldCount + 1, token.constData(), -1, SQLITE_STATIC);
    const int status = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (status == SQLITE_DONE)
        return true;
    // Logged as the query routines log a refused statement.
    CategoryRecord record;
    feed.read(index, record);
    SqlValues values(record.fields.cbegin(), record.fields.cend());
    values.push_back(QString::fromUtf8(token));
    logValue(lcStorage, QStringLiteral("SQL Query ERROR"), sqlDisplayText(kInsertSql, values));
    logError(lcStorage, QStringLiteral("SQL ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    return false;
}

// Runs the statements in one write transaction; false when one failed (logged).
bool runInOneTransaction(const QStringList& statements)
{
    SqlTransaction transaction;
    if (!transaction.active())
        return false;
    SqlQuery query;
    for (const QString& statement : statements) {
        if (!sqlExec(query, statement))
            return false;
    }
    return transaction.commit();
}

QString dropStatement(const QString& table)
{
    return QStringLiteral("DROP TABLE IF EXISTS ") + table;
}

bool tableExists(const QString& table)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:S0"), {table});
    return !query.eof();
}

// Drops a table of a generation. Dropping 50,000 rows at once holds the
// write lock for as long as writing them, so the rows go first, a batch to
// a transaction with waiting writes let in between, and the empty table
// after them.
void dropGeneration(const QString& table)
{
    if (!tableExists(table))
        return;
    const QString deleteBatch =
        QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 LIMIT %2)").arg(table).arg(kRowsPerBatch);
    for (bool more = true; more;) {
        yieldToWaitingWriters(kYieldLimit);
        SqlTransaction transaction;
        SqlQuery query;
        if (!transaction.active() || !sqlExec(query, deleteBatch))
            return;
        more = sqlite3_changes(threadSqliteHandle()) > 0;
        if (!transaction.commit())
            return;
    }
    yieldToWaitingWriters(kYieldLimit);
    runInOneTransaction({dropStatement(table)});
}

// The statements that make the new table in the live one's form, from the
// texts the database keeps of it; empty when they cannot be read.
QStringList newTableStatements()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE tbl_name=:S0 AND sql IS NOT NULL"),
              {kCategoryTable});
    QString tableSql;
    QStringList indexSqls;
    for (; !query.eof(); query.next()) {
        if (query.text(QStringLiteral("type")) == QStringLiteral("table"))
            tableSql = query.text(QStringLiteral("sql"));
        else if (query.text(QStringLiteral("type")) == QStringLiteral("index"))
            indexSqls << query.text(QStringLiteral("sql"));
    }
    const QStringList statements = twinTableStatements(tableSql, indexSqls, kNewCategoryTable);
    if (statements.isEmpty())
        logError(lcCategories, QStringLiteral("Cannot read the form of the table ") + kCategoryTable);
    return statements;
}

} // namespace

CategoryGeneration::CategoryGeneration(const QString& token) : m_token(token)
{
    const QStringList create = newTableStatements();
    if (create.isEmpty())
        return;
    dropGeneration(kNewCategoryTable);
    dropGeneration(kOldCategoryTable);
    // Dropped again in case a left table could not be emptied.
    m_ready = runInOneTransaction(QStringList{dropStatement(kNewCategoryTable), dropStatement(kOldCategoryTable)}
                                  + create);
}

CategoryGeneration::~CategoryGeneration()
{
    if (m_ready && !m_replaced)
        dropGeneration(kNewCategoryTable);
}

InsertResult CategoryGeneration::insert(const CategoryFeed& feed, const InsertHooks& hooks)
{
    InsertResult result;
    sqlite3* db = threadSqliteHandle();
    if (!m_ready || !db)
        return result;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db, kInsertSql.toUtf8().constData(), -1, &prepared, nullptr) != SQLITE_OK) {
        logError(lcStorage, QStringLiteral("SQL ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(prepared);
        return result;
    }
    const Statement insert(prepared, &sqlite3_finalize);
    const QByteArray tokenText = m_token.toUtf8();

    const int maximum = feed.count();
    result.outcome = InsertOutcome::Done;
    result.refused = feed.dropped();
    std::optional<SqlTransaction> batch;
    int batchRows = 0;
    for (int i = 0; i < maximum; ++i) {
        if (hooks.progress && i % kProgressEvery == 0)
            hooks.progress(i + 1, maximum);
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.outcome = InsertOutcome::Stopped;
            break;
        }
        if (!batch) {
            yieldToWaitingWriters(kYieldLimit);
            batch.emplace();
            batchRows = 0;
            if (!batch->active()) {
                result.outcome = InsertOutcome::Failed;
                break;
            }
        }
        if (insertOne(db, insert.get(), feed, i, tokenText)) {
            ++result.stored;
            if (sameIdText(feed.field(i, kCategoryIdSlot), feed.field(i, kParentIdSlot)))
                ++result.topLevel;
        } else {
            ++result.refused;
        }
        if (++batchRows == kRowsPerBatch) {
            const bool committed = batch->commit();
            batch.reset();
            if (!committed) {
                result.outcome = InsertOutcome::Failed;
                break;
            }
        }
    }
    if (batch && result.outcome == InsertOutcome::Done && !batch->commit())
        result.outcome = InsertOutcome::Failed;
    logValue(lcCategories, QStringLiteral("categories stored"), result.stored);
    logValue(lcCategories, QStringLiteral("categories refused"), result.refused);
    return result;
}

bool CategoryGeneration::replaceLive()
{
    if (!m_ready || m_replaced)
        return false;
    yieldToWaitingWriters(kYieldLimit);
    m_replaced = runInOneTransaction({
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(kCategoryTable, kOldCategoryTable),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(kNewCategoryTable, kCategoryTable),
    });
    if (!m_replaced)
        return false;
    // Left for the next generation to drop when this fails.
    dropGeneration(kOldCategoryTable);
    return true;
}

} // namespace quorvel

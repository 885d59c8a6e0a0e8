/*
 * Writes category rows marked with a token and deletes the rows that carry other tokens, so both
 * generations share one table until the caller commits. InsertCategories comes first and
 * DeleteOtherGenerations after it, with the same token and in the same transaction; a different
 * token would delete the rows just written. An ImportCacheScope around both enlarges the page
 * cache of the connection they use. None of them begins, commits or rolls back a transaction.
 */
#include "categories/CategoryImport.h"

#include "base/Logging.h"
#include "storage/Sql.h"
#include "storage/SqliteHandle.h"

#include <sqlite3.h>
#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Two generations of 50,000 categories take about 16 MB of pages.
constexpr int kImportCacheKb = 32 * 1024;

// Whether two ids are the same text as the table compares them (its NOCASE
// folds ASCII letters only): the row is then a top-level category.
bool SameIdText(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many bytes of b as a has. "Ab1" and
    // "aB1" match, while bytes outside A to Z must be identical.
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
    // Slots count from 0 and SQL parameters from 1, so slot 0 goes to :S0 as parameter 1 and the
    // token follows the last slot. SQLITE_STATIC makes no copy: the feed's texts and the token
    // must stay unchanged in memory while the statement runs.
    for (int slot = 0; slot < kCategoryFieldCount; ++slot)
        sqlite3_bind_text(insert, slot + 1, feed.fieldText(index, slot), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, kCategoryFieldCount + 1, token.constData(), -1, SQLITE_STATIC);
    const int status = sqlite3_step(insert);
    // The reset makes the statement ready for the next element whether or not this row was
    // accepted.
    sqlite3_reset(insert);
    if (status == SQLITE_DONE)
        return true;
    // Logged as the query routines log a refused statement.
    CategoryRecord record;
    feed.read(index, record);
    SqlValues values(record.fields.cbegin(), record.fields.cend());
    values.push_back(QString::fromUtf8(token));
    LogValue(lcStorage, QStringLiteral("SQL Query ERROR"), SqlDisplayText(kInsertCategorySql, values));
    LogError(lcStorage, QStringLiteral("SQL ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    return false;
}

} // namespace

InsertResult InsertCategories(const CategoryFeed& feed, const QString& token, const InsertHooks& hooks)
{
    InsertResult result;
    sqlite3* db = ThreadSqliteHandle();
    // Autocommit is on when no transaction is open; each row would then be committed by itself and
    // could not be taken back. The result still holds its initial Failed here.
    if (!db || sqlite3_get_autocommit(db)) {
        LogError(lcCategories, QStringLiteral("Categories are written only inside a transaction"));
        return result;
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db, kInsertCategorySql.toUtf8().constData(), -1, &prepared, nullptr) != SQLITE_OK) {
        LogError(lcStorage, QStringLiteral("SQL ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(prepared);
        return result;
    }
    const Statement insert(prepared, &sqlite3_finalize);
    const QByteArray tokenText = token.toUtf8();

    const int maximum = feed.count();
    result.outcome = InsertOutcome::Done;
    result.refused = feed.dropped();
    for (int i = 0; i < maximum; ++i) {
        // The last report can fall short of the maximum: 100 elements give positions 1 and 77, not
        // 100.
        if (hooks.progress && i % kProgressEvery == 0)
            hooks.progress(i + 1, maximum);
        if (hooks.stopRequested && hooks.stopRequested()) {
            // Rows written before the stop stay in the open transaction, so it is for the caller
            // to roll them back.
            result.outcome = InsertOutcome::Stopped;
            break;
        }
        if (!insertOne(db, insert.get(), feed, i, tokenText)) {
            // A refused row does not change the outcome: a feed whose rows are all refused still
            // ends as Done with stored at 0, so callers have to look at the counts too.
            ++result.refused;
            continue;
        }
        ++result.stored;
        if (SameIdText(feed.field(i, kCategoryIdSlot), feed.field(i, kParentIdSlot)))
            ++result.topLevel;
    }
    LogValue(lcCategories, QStringLiteral("categories stored"), result.stored);
    LogValue(lcCategories, QStringLiteral("categories refused"), result.refused);
    return result;
}

bool DeleteOtherGenerations(const QString& token)
{
    SqlQuery query;
    return SqlExec(query, kDeleteOldCategoriesSql, {token});
}

ImportCacheScope::ImportCacheScope() : m_db(ThreadSqliteHandle())
{
    if (!m_db)
        return;
    // The old size is read before it is changed. If the read fails, m_previousSize keeps its
    // initial value and the destructor sets that.
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA cache_size", -1, &read, nullptr) == SQLITE_OK && sqlite3_step(read) == SQLITE_ROW)
        m_previousSize = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    // A negative cache_size means KiB and a positive one means pages, so -32768 asks for 32 MiB
    // whatever the page size. The value read above is restored with its sign for the same reason.
    setCacheSize(-kImportCacheKb);
}

ImportCacheScope::~ImportCacheScope()
{
    if (!m_db)
        return;
    setCacheSize(m_previousSize);
    // The limit goes down first, then the pages held beyond need are freed.
    sqlite3_db_release_memory(m_db);
}

void ImportCacheScope::setCacheSize(int size) const
{
    const QByteArray statement = "PRAGMA cache_size=" + QByteArray::number(size);
    if (sqlite3_exec(m_db, statement.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        LogError(lcStorage, QStringLiteral("Cannot size the page cache: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
}

} // namespace quorvel

#include "categories/CategoryImport.h"

#include "base/Logging.h"
#include "storage/Sql.h"
#include "storage/SqliteHandle.h"

#include <sqlite3.h>
#include <memory>

namespace quorvel {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Binds the element's twelve texts straight from the feed's UTF-8 buffer and
// the token, and runs the insert. An empty text binds as empty text, never
// NULL (the buffer pointer is never null), so the table's checks see it.
bool insertOne(sqlite3* db, sqlite3_stmt* insert, const CategoryFeed& feed, int index, const QByteArray& token)
{
    static const char kNothing[] = "";
    for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
        const std::string_view text = feed.field(index, slot);
        sqlite3_bind_text(insert, slot + 1, text.empty() ? kNothing : text.data(), int(text.size()), SQLITE_STATIC);
    }
    sqlite3_bind_text(insert, kCategoryFieldCount + 1, token.constData(), int(token.size()), SQLITE_STATIC);
    const int status = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (status == SQLITE_DONE)
        return true;
    // Logged as the query routines log a refused statement.
    TCatR record;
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
    SqlTransaction transaction;
    sqlite3* db = ThreadSqliteHandle();
    if (!transaction.active() || !db)
        return result;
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
    for (int i = 0; i < maximum; ++i) {
        if (hooks.progress && i % kProgressEvery == 0)
            hooks.progress(i + 1, maximum);
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.outcome = InsertOutcome::Stopped;
            break;
        }
        if (insertOne(db, insert.get(), feed, i, tokenText))
            ++result.stored;
        else
            ++result.refused;
    }
    if (!transaction.commit())
        result.outcome = InsertOutcome::Failed;
    LogValue(lcCategories, QStringLiteral("categories stored"), result.stored);
    LogValue(lcCategories, QStringLiteral("categories refused"), result.refused);
    return result;
}

void DeleteOtherGenerations(const QString& token)
{
    SqlQuery query;
    SqlExec(query, kDeleteOldCategoriesSql, {token});
}

} // namespace quorvel

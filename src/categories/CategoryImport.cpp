#include "categories/CategoryImport.h"

#include "base/Logging.h"
#include "storage/Sql.h"

namespace quorvel {

InsertResult InsertCategories(const CategoryFeed& feed, const QString& token, const InsertHooks& hooks)
{
    InsertResult result;
    SqlTransaction transaction;
    if (!transaction.active())
        return result;
    // SqlExec reuses the statement prepared on this connection, so each row
    // only binds and runs.
    SqlQuery insert;

    const int maximum = feed.count();
    TCatR record;
    SqlValues values(kCategoryFieldCount + 1);
    values[kCategoryFieldCount] = token;
    result.outcome = InsertOutcome::Done;
    for (int i = 0; i < maximum; ++i) {
        if (hooks.progress && i % kProgressEvery == 0)
            hooks.progress(i + 1, maximum);
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.outcome = InsertOutcome::Stopped;
            break;
        }
        feed.read(i, record);
        for (int slot = 0; slot < kCategoryFieldCount; ++slot)
            values[size_t(slot)] = record.fields[size_t(slot)];
        SqlExec(insert, kInsertCategorySql, values);
        if (!insert.failed())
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

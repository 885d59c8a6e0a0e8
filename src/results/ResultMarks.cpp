/*
 * Keeps the user's marks in SQL: hidden results as rows of their own table, seen results as a
 * status in "auctions". ensureHiddenResultsTable must have succeeded before the functions on
 * hidden results can work.
 */
#include "results/ResultMarks.h"

#include "storage/SqlQuery.h"

namespace quorvel {

namespace {

// NOCASE is part of the key, so ids differing only in ASCII letter case are one hidden result.
const QString kCreate = QStringLiteral("CREATE TABLE IF NOT EXISTS hidden_results (alert INTEGER NOT NULL, "
                                       "ebayid TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (alert, ebayid))");
const QString kCreateTrigger = QStringLiteral(
    "CREATE TRIGGER IF NOT EXISTS alerts_hidden_results AFTER DELETE ON alerts "
    "BEGIN DELETE FROM hidden_results WHERE alert = old.id; END");

// The statement must name its count column "n". No row gives 0.
int countOf(const QString& statement, qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, statement, {alertId});
    return query.eof() ? 0 : query.integer(QStringLiteral("n"));
}

} // namespace

bool ensureHiddenResultsTable()
{
    SqlQuery query;
    // Both statements do nothing when their object exists, so repeated calls are harmless.
    return sqlExec(query, kCreate) && sqlExec(query, kCreateTrigger);
}

bool hideResult(qint32 alertId, const QString& itemId)
{
    SqlQuery query;
    // Hiding a result that is already hidden adds no row and still succeeds.
    return sqlExec(query, QStringLiteral("INSERT OR IGNORE INTO hidden_results (alert, ebayid) VALUES (:S0, :S1)"),
                   {alertId, itemId});
}

int showHiddenResults(qint32 alertId)
{
    // Counted before the delete, after which no rows are left to count. A failed delete answers 0.
    const int hidden = hiddenResultCount(alertId);
    SqlQuery query;
    if (!sqlExec(query, QStringLiteral("DELETE FROM hidden_results WHERE alert=:S0"), {alertId}))
        return 0;
    return hidden;
}

int hiddenResultCount(qint32 alertId)
{
    return countOf(QStringLiteral("SELECT count(*) AS n FROM hidden_results WHERE alert=:S0"), alertId);
}

int markAllResultsSeen(qint32 alertId)
{
    // Counted first because the update leaves no "new" rows to find.
    const int fresh = countOf(QStringLiteral("SELECT count(*) AS n FROM auctions WHERE parent=:S0 AND status='new'"),
                              alertId);
    SqlQuery query;
    if (!sqlExec(query, QStringLiteral("UPDATE auctions SET status='seen' WHERE parent=:S0 AND status='new'"),
                 {alertId}))
        return 0;
    return fresh;
}

} // namespace quorvel

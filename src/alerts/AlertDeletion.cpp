#include "alerts/AlertDeletion.h"

#include "alerts/PriceDropOption.h"
#include "base/LogScope.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

namespace quorvel {

namespace {

const QString kDeletes[] = {
    QStringLiteral("DELETE FROM alerts WHERE id=:S0"),
    QStringLiteral("DELETE FROM auctions WHERE parent=:S0"),
};
// Price drops, filters, the lots' details and watched auctions keep tables
// of their own, which a database that never wanted them need not have: each
// table with the column that names the alert.
struct OwnTable
{
    const char* name;
    const char* alertColumn;
};
constexpr OwnTable kOwnTables[] = {
    {"item_first_seen", "alert"},
    {"alert_filters", "alert"},
    {"auction_details", "parent"},
    {"watched_items", "alert"},
};
const QString kTableExists = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:S0");

} // namespace

bool deleteAlert(qint32 alertId)
{
    QUORVEL_LOG_SCOPE(lcAlerts);
    SqlTransaction transaction;
    if (!transaction.active())
        return false;
    SqlQuery query;
    for (const QString& statement : kDeletes) {
        if (!sqlExec(query, statement, {alertId}))
            return false;
    }
    for (const OwnTable& table : kOwnTables) {
        sqlSelect(query, kTableExists, {QString::fromLatin1(table.name)});
        if (query.failed())
            return false;
        if (query.eof())
            continue;
        // Names from the list above, never from outside.
        const QString statement = QStringLiteral("DELETE FROM %1 WHERE %2=:S0")
                                      .arg(QLatin1String(table.name), QLatin1String(table.alertColumn));
        if (!sqlExec(query, statement, {alertId}))
            return false;
    }
    if (!transaction.commit())
        return false;
    setPriceDropsOn(alertId, false);
    return true;
}

} // namespace quorvel

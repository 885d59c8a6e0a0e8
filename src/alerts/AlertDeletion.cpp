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
// Price drops keep a table of their own, which a database that never
// wanted one need not have.
const QString kPricesTable = QStringLiteral(
    "SELECT name FROM sqlite_master WHERE type='table' AND name='item_first_seen'");
const QString kDeletePrices = QStringLiteral("DELETE FROM item_first_seen WHERE alert=:S0");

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
    sqlSelect(query, kPricesTable);
    if (query.failed() || (!query.eof() && !sqlExec(query, kDeletePrices, {alertId})))
        return false;
    if (!transaction.commit())
        return false;
    setPriceDropsOn(alertId, false);
    return true;
}

} // namespace quorvel

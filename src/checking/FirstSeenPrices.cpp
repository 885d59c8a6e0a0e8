#include "checking/FirstSeenPrices.h"

#include "checking/FoundItems.h"
#include "storage/SqlQuery.h"

#include <QLocale>

namespace quorvel {

namespace {

const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS item_first_seen ("
    "alert INTEGER NOT NULL, ebayid TEXT NOT NULL COLLATE NOCASE, price TEXT, currency TEXT, seen TEXT, "
    "told TEXT, PRIMARY KEY (alert, ebayid))");
const QString kFind = QStringLiteral("SELECT price, told FROM item_first_seen WHERE alert=:S0 AND ebayid=:S1");
const QString kInsert = QStringLiteral(
    "INSERT INTO item_first_seen (alert, ebayid, price, currency, seen, told) VALUES (:S0,:S1,:S2,:S3,:S4,'')");
const QString kTell = QStringLiteral("UPDATE item_first_seen SET told=:S0 WHERE alert=:S1 AND ebayid=:S2");

} // namespace

bool ensureFirstSeenTable()
{
    SqlQuery query;
    return sqlExec(query, kCreate);
}

std::optional<double> priceValue(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> notePrice(const AuctionItem& item, const QDateTime& now)
{
    const QString counted = foundItemOf(item).countedPrice();
    SqlQuery query;
    sqlSelect(query, kFind, {item.alertId, item.itemId});
    if (query.failed())
        return std::nullopt;
    if (query.eof()) {
        sqlExec(query, kInsert, {item.alertId, item.itemId, counted, item.currency, now.toString(Qt::ISODate)});
        return std::nullopt;
    }
    const QString told = query.text(QStringLiteral("told"));
    const QString lowest = told.isEmpty() ? query.text(QStringLiteral("price")) : told;
    const auto before = priceValue(lowest);
    const auto current = priceValue(counted);
    if (!before || !current || *current >= *before)
        return std::nullopt;
    sqlExec(query, kTell, {counted, item.alertId, item.itemId});
    return lowest;
}

} // namespace quorvel

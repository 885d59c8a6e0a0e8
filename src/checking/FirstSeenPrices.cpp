/*
 * Remembers, for each alert and item, the price the latest check found, and compares the next
 * price with it to spot a fall worth telling. notePrice looks the item up, stores it on first
 * sight, and otherwise compares and keeps the new price, which is then the yardstick for the next
 * check. ensureFirstSeenTable has to succeed first, since notePrice reads the kind column that an
 * older table lacks.
 */
#include "checking/FirstSeenPrices.h"

#include "storage/SqlQuery.h"

#include <QLocale>

namespace quorvel {

namespace {

const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS item_first_seen ("
    "alert INTEGER NOT NULL, ebayid TEXT NOT NULL COLLATE NOCASE, price TEXT, currency TEXT, seen TEXT, "
    "told TEXT, kind TEXT, PRIMARY KEY (alert, ebayid))");
const QString kColumns = QStringLiteral("SELECT name FROM pragma_table_info('item_first_seen') WHERE name='kind'");
const QString kAddKind = QStringLiteral("ALTER TABLE item_first_seen ADD COLUMN kind TEXT");
const QString kFind = QStringLiteral(
    "SELECT price, kind, currency FROM item_first_seen WHERE alert=:S0 AND ebayid=:S1");
const QString kInsert = QStringLiteral("INSERT INTO item_first_seen (alert, ebayid, price, kind, currency, seen, told) "
                                       "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,'')");
const QString kKeep = QStringLiteral(
    "UPDATE item_first_seen SET price=:S0, kind=:S1, currency=:S2 WHERE alert=:S3 AND ebayid=:S4");
const QString kTell = QStringLiteral("UPDATE item_first_seen SET price=:S0, told=:S1 WHERE alert=:S2 AND ebayid=:S3");

const QString kBuyItNow = QStringLiteral("buynow");
const QString kCurrent = QStringLiteral("current");

} // namespace

bool ensureFirstSeenTable()
{
    SqlQuery query;
    if (!sqlExec(query, kCreate))
        return false;
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, so the column is looked up by
    // name: no row back means it is missing and gets added.
    sqlSelect(query, kColumns);
    if (query.failed())
        return false;
    return !query.eof() || sqlExec(query, kAddKind);
}

std::optional<double> priceValue(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<PriceFall> notePrice(const AuctionItem& item, const QDateTime& now)
{
    const bool buyItNow = !item.buyItNowPrice.isEmpty();
    const QString price = buyItNow ? item.buyItNowPrice : item.price;
    const QString kind = buyItNow ? kBuyItNow : kCurrent;
    SqlQuery query;
    sqlSelect(query, kFind, {item.alertId, item.itemId});
    if (query.failed())
        return std::nullopt;
    if (query.eof()) {
        sqlExec(query, kInsert, {item.alertId, item.itemId, price, kind, item.currency, now.toString(Qt::ISODate)});
        return std::nullopt;
    }
    const QString before = query.text(QStringLiteral("price"));
    const bool sameKind = query.text(QStringLiteral("kind")) == kind
                          && query.text(QStringLiteral("currency")) == item.currency;
    // From "100.00" to "97.00" the fall of 3 reaches 100 * 0.03 and is returned; to "98.00" it is
    // 2, and the price is merely kept. A text that is no number leaves its side empty, which rules
    // a fall out.
    const auto was = priceValue(before);
    const auto is = priceValue(price);
    // A hair of leeway, so that a fall of exactly the least share counts.
    if (sameKind && was && is && *is < *was && *was - *is >= *was * kLeastDropShare - 1e-9) {
        // When this write fails no fall is returned, so the caller never tells one that the table
        // did not record.
        if (!sqlExec(query, kTell, {price, price, item.alertId, item.itemId}))
            return std::nullopt;
        return PriceFall{buyItNow ? PriceKind::BuyItNow : PriceKind::Current, before, price};
    }
    // Rises and small falls move the yardstick too: 100.00, 98.00, 96.00 are two falls of about 2
    // percent, and neither is returned.
    if (!sameKind || before != price)
        sqlExec(query, kKeep, {price, kind, item.currency, item.alertId, item.itemId});
    return std::nullopt;
}

} // namespace quorvel

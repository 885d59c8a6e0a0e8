/*
 * Keeps the watched auctions in the watched_items table, one row per alert and item, and works out
 * when their reminders fall due. The table must exist, through ensureWatchedItemsTable, before the
 * other storage functions run. watchItem and unwatchItem announce the change through
 * WatchListSignals, while marking, noting prices and dropping ended watches stay silent.
 * dueReminders and nextReminderAt touch no table: they take the items, the clock and each alert's
 * minutes from the caller.
 */
#include "checking/WatchedItems.h"

#include "checking/LocalTime.h"
#include "checking/WatchListSignals.h"
#include "storage/SqlQuery.h"

#include <algorithm>

namespace quorvel {

namespace {

// NOCASE on ebayid also governs the primary key and the WHERE comparisons below, so ids that
// differ only in the case of ASCII letters are one watch within an alert.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS watched_items ("
    "alert INTEGER NOT NULL, ebayid TEXT NOT NULL COLLATE NOCASE, title TEXT, itemurl TEXT, localET TEXT, "
    "price TEXT, currency TEXT, priceSeen TEXT, reminded INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (alert, ebayid))");
// Watching an item again replaces its whole row and sets reminded back to 0, so its reminder can
// fall due once more.
const QString kWatch = QStringLiteral(
    "INSERT OR REPLACE INTO watched_items (alert, ebayid, title, itemurl, localET, price, currency, priceSeen, "
    "reminded) VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,0)");
const QString kUnwatch = QStringLiteral("DELETE FROM watched_items WHERE alert=:S0 AND ebayid=:S1");
const QString kAll = QStringLiteral("SELECT * FROM watched_items");
const QString kIdsOf = QStringLiteral("SELECT ebayid FROM watched_items WHERE alert=:S0");
const QString kReminded = QStringLiteral("UPDATE watched_items SET reminded=1 WHERE alert=:S0 AND ebayid=:S1");
const QString kPrice = QStringLiteral(
    "UPDATE watched_items SET price=:S0, currency=:S1, priceSeen=:S2, localET=:S3 WHERE alert=:S4 AND ebayid=:S5");

// The end of a watched item on the wall clock; nothing when unreadable.
std::optional<QDateTime> endOf(const WatchedItem& item)
{
    const std::optional<QDateTime> end = parseLocalTime(item.localEndTime);
    return end ? std::optional<QDateTime>(wallClock(*end)) : std::nullopt;
}

} // namespace

bool ensureWatchedItemsTable()
{
    SqlQuery query;
    return sqlExec(query, kCreate);
}

bool watchItem(const WatchedItem& item)
{
    SqlQuery query;
    const bool watched = sqlExec(query, kWatch,
                                 {item.alertId, item.itemId, item.title, item.pageAddress, item.localEndTime,
                                  item.price, item.currency,
                                  item.priceSeenAt.isValid() ? formatLocalTime(item.priceSeenAt) : QString()});
    // Sent whether or not the write succeeded; listeners read the table again and so see what is
    // really stored.
    emit WatchListSignals::instance().changed();
    return watched;
}

void unwatchItem(qint32 alertId, const QString& itemId)
{
    SqlQuery query;
    sqlExec(query, kUnwatch, {alertId, itemId});
    emit WatchListSignals::instance().changed();
}

QList<WatchedItem> watchedItems()
{
    SqlQuery query;
    sqlSelect(query, kAll);
    QList<WatchedItem> items;
    for (; !query.eof(); query.next()) {
        WatchedItem item;
        item.alertId = query.integer(QStringLiteral("alert"));
        item.itemId = query.text(QStringLiteral("ebayid"));
        item.title = query.text(QStringLiteral("title"));
        item.pageAddress = query.text(QStringLiteral("itemurl"));
        item.localEndTime = query.text(QStringLiteral("localET"));
        item.price = query.text(QStringLiteral("price"));
        item.currency = query.text(QStringLiteral("currency"));
        // A missing or unreadable time becomes an invalid QDateTime, which WatchReminders takes as
        // a price that is not fresh.
        item.priceSeenAt = parseLocalTime(query.text(QStringLiteral("priceSeen"))).value_or(QDateTime());
        item.reminded = query.yesNo(QStringLiteral("reminded"));
        items.append(item);
    }
    // Soonest end first. Items without a readable end compare equal to one another, and the stable
    // sort keeps them in the order they were read.
    std::stable_sort(items.begin(), items.end(), [](const WatchedItem& a, const WatchedItem& b) {
        return endOf(a).value_or(QDateTime()) < endOf(b).value_or(QDateTime());
    });
    return items;
}

QSet<QString> watchedItemIds(qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, kIdsOf, {alertId});
    QSet<QString> ids;
    for (; !query.eof(); query.next())
        ids.insert(query.text(QStringLiteral("ebayid")));
    return ids;
}

void markReminded(qint32 alertId, const QString& itemId)
{
    SqlQuery query;
    sqlExec(query, kReminded, {alertId, itemId});
}

// Also drops watches whose end cannot be read, since no reminder could be timed for them. It sends
// no change signal: WatchReminders::look calls it, and the signal would clear the reminders it has
// told and queue another look.
void forgetEndedWatches(const QDateTime& wallNow)
{
    SqlQuery query;
    for (const WatchedItem& item : watchedItems()) {
        const std::optional<QDateTime> end = endOf(item);
        if (!end || *end <= wallNow)
            sqlExec(query, kUnwatch, {item.alertId, item.itemId});
    }
}

// The end time is refreshed along with the price, so a changed end moves the reminder. The
// reminded flag is left alone, so an item already told is not told again.
void noteWatchedPrices(qint32 alertId, const std::vector<AuctionItem>& items, const QDateTime& now)
{
    const QSet<QString> watched = watchedItemIds(alertId);
    if (watched.isEmpty())
        return;
    const QString seen = formatLocalTime(now);
    SqlQuery query;
    for (const AuctionItem& item : items) {
        if (watched.contains(item.itemId))
            sqlExec(query, kPrice, {item.price, item.currency, seen, item.localEndTime, alertId, item.itemId});
    }
}

// A known listing type decides alone. Without one, a Buy It Now price rules the item out unless it
// has bids: price "20.00" with "0" bids gives false, with "2" bids true. A bid count that is not a
// number reads as 0.
bool isWatchableAuction(const QString& listingType, const QString& buyItNowPrice, const QString& bidCount)
{
    if (!listingType.isEmpty())
        return listingType == QLatin1String("Chinese");
    return buyItNowPrice.isEmpty() || bidCount.toInt() > 0;
}

QList<WatchedItem> dueReminders(const QList<WatchedItem>& items, const std::function<int(qint32)>& minutesOf,
                                const QDateTime& wallNow)
{
    QList<WatchedItem> due;
    for (const WatchedItem& item : items) {
        const std::optional<QDateTime> end = endOf(item);
        if (item.reminded || !end || *end <= wallNow)
            continue;
        // With 10 minutes and an end at 12:00:00, the item is not due at 11:49:59 (601 seconds
        // left) but is at 11:50:00 (600). The minutes are widened before the multiplication so
        // that it cannot overflow an int.
        if (wallNow.secsTo(*end) <= qint64(minutesOf(item.alertId)) * 60)
            due.append(item);
    }
    return due;
}

std::optional<QDateTime> nextReminderAt(const QList<WatchedItem>& items, const std::function<int(qint32)>& minutesOf,
                                        const QDateTime& wallNow)
{
    std::optional<QDateTime> next;
    for (const WatchedItem& item : items) {
        const std::optional<QDateTime> end = endOf(item);
        // Must skip the same items as dueReminders; otherwise the timer would wake for a reminder
        // that is never told.
        if (item.reminded || !end || *end <= wallNow)
            continue;
        // A reminder time already past is moved up to now. With an end at 12:00 and 10 minutes,
        // the result is 11:50 when asked at 11:30, but 11:55 when asked at 11:55.
        const QDateTime at = std::max(wallNow, end->addSecs(-qint64(minutesOf(item.alertId)) * 60));
        if (!next || at < *next)
            next = at;
    }
    return next;
}

} // namespace quorvel

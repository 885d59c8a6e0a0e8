#pragma once

#include "checking/AuctionItem.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// An auction the user watches: reminded once, some minutes before its end.
// Kept in table "watched_items" of its own, so it outlives the results
// sweep and restarts; it goes once the auction has ended.
struct WatchedItem
{
    qint32 alertId = 0;
    QString itemId;
    QString title;
    QString pageAddress;
    QString localEndTime; // local time text, as the result store writes it
    QString price; // the current price the last check of its alert saw
    QString currency;
    QDateTime priceSeenAt; // when that check ran; invalid when none has
    bool reminded = false;
};

bool ensureWatchedItemsTable();
// Watches the item (again): a reminder to come, the price as given. These
// two run on the main thread and tell WatchListSignals.
bool watchItem(const WatchedItem& item);
void unwatchItem(qint32 alertId, const QString& itemId);
// Every watched item, soonest ending first.
QList<WatchedItem> watchedItems();
QSet<QString> watchedItemIds(qint32 alertId);
void markReminded(qint32 alertId, const QString& itemId);
// Drops the items whose auctions ended before `wallNow` (a wallClock reading).
void forgetEndedWatches(const QDateTime& wallNow);

// Keeps the price a check saw of the alert's watched items, and when. Runs
// inside the check's transaction; one read when the alert watches nothing.
void noteWatchedPrices(qint32 alertId, const std::vector<AuctionItem>& items, const QDateTime& now);

// Whether a stored result can be watched: an auction with an end. A
// fixed-price listing has no end to be reminded of, and the next renewal
// the bridge gives one that renews is no end. Without the lot's listing
// type, a lot without a Buy It Now price, or with bids, is an auction.
bool isWatchableAuction(const QString& listingType, const QString& buyItNowPrice, const QString& bidCount);

// The items whose reminder is due at `wallNow`: not reminded yet, ending
// within their alert's minutes (minutesOf) and not ended.
QList<WatchedItem> dueReminders(const QList<WatchedItem>& items, const std::function<int(qint32)>& minutesOf,
                                const QDateTime& wallNow);
// When the next reminder falls due (for a timer); nothing when none will.
std::optional<QDateTime> nextReminderAt(const QList<WatchedItem>& items, const std::function<int(qint32)>& minutesOf,
                                        const QDateTime& wallNow);

// A price seen this long ago at most is still told in the reminder.
inline constexpr qint64 kFreshPriceSeconds = 10 * 60;

} // namespace quorvel

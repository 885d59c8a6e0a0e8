/*
 * Turns the items of a check into the records that notices and watches are made from, copying
 * field by field. foundItemOf leaves details and relisted at their defaults; attachDetails fills
 * them in afterwards from the check's own items, matched by item id.
 */
#include "checking/FoundItems.h"

#include <QHash>
#include <algorithm>

namespace quorvel {

FoundItem foundItemOf(const AuctionItem& item)
{
    FoundItem found;
    found.itemId = item.itemId;
    found.title = item.title;
    found.price = item.price;
    found.buyItNowPrice = item.buyItNowPrice;
    found.currency = item.currency;
    found.localEndTime = item.localEndTime;
    found.pageAddress = item.pageAddress;
    found.picture = item.picture;
    found.alertId = item.alertId;
    found.endTime = item.endTime;
    return found;
}

WatchedItem watchedItemOf(const FoundItem& found)
{
    WatchedItem item;
    item.alertId = found.alertId;
    item.itemId = found.itemId;
    item.title = found.title;
    item.pageAddress = found.pageAddress;
    item.localEndTime = found.localEndTime;
    item.price = found.price;
    item.currency = found.currency;
    return item;
}

bool FoundItem::watchable() const
{
    return !localEndTime.isEmpty()
           && isWatchableAuction(details ? details->listingType : QString(), buyItNowPrice, QString());
}

void attachDetails(NewItems& found, const std::vector<AuctionItem>& items)
{
    QHash<QString, const AuctionItem*> byId;
    // The hash holds pointers into items, so the vector must not change while it is in use. Of two
    // items with the same id the later one counts.
    for (const AuctionItem& item : items)
        byId.insert(item.itemId, &item);
    for (FoundItem& newItem : found.items) {
        if (const AuctionItem* item = byId.value(newItem.itemId)) {
            newItem.details = item->details;
            newItem.relisted = isRelisted(item->details, item->startTime);
        }
    }
}

void leaveOutRelists(NewItems& found)
{
    // The marks come from the stored details, so storeItemDetails must have run for these lots
    // before. With none marked, list and count stay as they are.
    const QSet<QString> relisted = relistedItemIds(found.alertId);
    if (relisted.isEmpty())
        return;
    found.items.removeIf([&relisted](const FoundItem& item) { return relisted.contains(item.itemId); });
    found.count = int(found.items.size());
}

} // namespace quorvel

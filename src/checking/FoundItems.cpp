#include "checking/FoundItems.h"

#include <QHash>
#include <algorithm>

namespace quorvel {

FoundItem foundItemOf(const AuctionItem& item)
{
    return FoundItem{
        item.itemId,  item.title, item.price, item.buyItNowPrice, item.currency, item.localEndTime, item.pageAddress,
        item.picture, {},         false};
}

void attachDetails(NewItems& found, const std::vector<AuctionItem>& items)
{
    QHash<QString, const AuctionItem*> byId;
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
    const QSet<QString> relisted = relistedItemIds(found.alertId);
    if (relisted.isEmpty())
        return;
    found.items.removeIf([&relisted](const FoundItem& item) { return relisted.contains(item.itemId); });
    found.count = int(found.items.size());
}

} // namespace quorvel

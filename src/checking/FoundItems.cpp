#include "checking/FoundItems.h"

#include <algorithm>

namespace quorvel {

FoundItem foundItemOf(const AuctionItem& item)
{
    return FoundItem{item.itemId,   item.title,        item.price,       item.buyItNowPrice,
                     item.currency, item.localEndTime, item.pageAddress, item.picture};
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

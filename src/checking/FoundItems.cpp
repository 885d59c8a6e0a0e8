#include "checking/FoundItems.h"

namespace quorvel {

FoundItem foundItemOf(const AuctionItem& item)
{
    return FoundItem{item.itemId,       item.title,       item.price,   item.buyItNowPrice, item.currency,
                     item.localEndTime, item.pageAddress, item.picture, item.endTime};
}

} // namespace quorvel

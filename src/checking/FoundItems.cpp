#include "checking/FoundItems.h"

namespace quorvel {

FoundItem foundItemOf(const AuctionItem& item)
{
    return FoundItem{item.ebayid,  item.auctiontitle, item.price,   item.buynow,
                     item.sCurren, item.localET,      item.itemurl, item.pic};
}

} // namespace quorvel

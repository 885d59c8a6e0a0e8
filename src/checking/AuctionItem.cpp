#include "checking/AuctionItem.h"

#include <array>
#include <utility>

namespace quorvel {

void clearItem(AuctionItem& item)
{
    for (QString* field : {&item.pic, &item.ebayid, &item.startedTime, &item.endTime, &item.auctiontitle, &item.itemurl,
                           &item.price, &item.buynow, &item.bidcount})
        field->clear();
}

void setItemField(AuctionItem& item, const QString& elementName, const QString& text)
{
    if (elementName == QLatin1String("GalleryURL")) {
        item.pic = QString(text).remove(QStringLiteral("http://"), Qt::CaseInsensitive);
        return;
    }
    const std::array<std::pair<const char*, QString AuctionItem::*>, 8> fields = {{
        {"ItemID", &AuctionItem::ebayid},
        {"Title", &AuctionItem::auctiontitle},
        {"BidCount", &AuctionItem::bidcount},
        {"ConvertedCurrentPrice", &AuctionItem::price},
        {"ConvertedBuyItNowPrice", &AuctionItem::buynow},
        {"StartTime", &AuctionItem::startedTime},
        {"EndTime", &AuctionItem::endTime},
        {"ViewItemURLForNaturalSearch", &AuctionItem::itemurl},
    }};
    for (const auto& [name, field] : fields) {
        if (elementName == QLatin1String(name)) {
            item.*field = text;
            return;
        }
    }
}

} // namespace quorvel

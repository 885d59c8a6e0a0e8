/*
 * Empties and fills the item record that a check uses again for each item, matching element names
 * exactly, case included.
 */
#include "checking/AuctionItem.h"

#include <array>
#include <utility>

namespace quorvel {

void clearItem(AuctionItem& item)
{
    // A field left out of this list would keep the previous item's text when the next item lacks
    // that element.
    for (QString* field : {&item.picture, &item.itemId, &item.startTime, &item.endTime, &item.title, &item.pageAddress,
                           &item.price, &item.buyItNowPrice, &item.bidCount})
        field->clear();
    item.details = {};
}

void setItemField(AuctionItem& item, const QString& elementName, const QString& text)
{
    if (elementName == QLatin1String("GalleryURL")) {
        item.picture = QString(text).remove(QStringLiteral("http://"), Qt::CaseInsensitive);
        return;
    }
    // The size is written out, so a new pair needs a larger number here.
    const std::array<std::pair<const char*, QString AuctionItem::*>, 8> fields = {{
        {"ItemID", &AuctionItem::itemId},
        {"Title", &AuctionItem::title},
        {"BidCount", &AuctionItem::bidCount},
        {"ConvertedCurrentPrice", &AuctionItem::price},
        {"ConvertedBuyItNowPrice", &AuctionItem::buyItNowPrice},
        {"StartTime", &AuctionItem::startTime},
        {"EndTime", &AuctionItem::endTime},
        {"ViewItemURLForNaturalSearch", &AuctionItem::pageAddress},
    }};
    for (const auto& [name, field] : fields) {
        if (elementName == QLatin1String(name)) {
            item.*field = text;
            return;
        }
    }
}

} // namespace quorvel

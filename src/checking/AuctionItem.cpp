#include "checking/AuctionItem.h"

#include <array>
#include <utility>

namespace quorvel {

void ClearItem(TAuctionD& item)
{
    for (QString* field : {&item.pic, &item.ebayid, &item.startedTime, &item.endTime, &item.auctiontitle,
                           &item.itemurl, &item.price, &item.buynow, &item.bidcount})
        field->clear();
}

void SetItemField(TAuctionD& item, const QString& elementName, const QString& text)
{
    if (elementName == QLatin1String("GalleryURL")) {
        item.pic = QString(text).remove(QStringLiteral("http://"), Qt::CaseInsensitive);
        return;
    }
    const std::array<std::pair<const char*, QString TAuctionD::*>, 8> fields = {{
        {"ItemID", &TAuctionD::ebayid},
        {"Title", &TAuctionD::auctiontitle},
        {"BidCount", &TAuctionD::bidcount},
        {"ConvertedCurrentPrice", &TAuctionD::price},
        {"ConvertedBuyItNowPrice", &TAuctionD::buynow},
        {"StartTime", &TAuctionD::startedTime},
        {"EndTime", &TAuctionD::endTime},
        {"ViewItemURLForNaturalSearch", &TAuctionD::itemurl},
    }};
    for (const auto& [name, field] : fields) {
        if (elementName == QLatin1String(name)) {
            item.*field = text;
            return;
        }
    }
}

} // namespace quorvel

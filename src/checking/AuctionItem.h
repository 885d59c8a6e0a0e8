#pragma once

#include "checking/ItemDetails.h"

#include <QString>

namespace quorvel {

// One item of a search response on its way into table "auctions". A check
// keeps one record for all its items: the currency carries over from the item
// before when an item names no currency, and runToken is the check's run token.
struct AuctionItem
{
    qint32 alertId = 0; // column parent
    QString picture; // "GalleryURL" without its "http://"
    QString itemId;
    QString startTime;
    QString localStartTime;
    QString endTime;
    QString localEndTime;
    QString title;
    QString pageAddress;
    QString price;
    QString buyItNowPrice;
    QString bidCount;
    QString currency;
    QString runToken;
    ItemDetails details; // read only for an alert that reads the lots' details
};

// Empties the fields an item fills, details included; leaves the local
// times, the currency and the run token.
void clearItem(AuctionItem& item);

// Stores the text of an item's child element into its field; elements of
// other names are ignored. "GalleryURL" loses every "http://", in any case.
void setItemField(AuctionItem& item, const QString& elementName, const QString& text);

} // namespace quorvel

#pragma once

#include <QString>

namespace quorvel {

// One item of a search response on its way into table "auctions". A check
// keeps one record for all its items: sCurren carries over from the item
// before when an item names no currency, and token is the check's run token.
struct AuctionItem
{
    qint32 parent = 0; // the alert id
    QString pic; // "GalleryURL" without its "http://"
    QString ebayid;
    QString startedTime;
    QString localST;
    QString endTime;
    QString localET;
    QString auctiontitle;
    QString itemurl;
    QString price;
    QString buynow;
    QString bidcount;
    QString sCurren;
    QString token;
};

// Empties the fields an item fills; leaves localST, localET, sCurren, token.
void clearItem(AuctionItem& item);

// Stores the text of an item's child element into its field; elements of
// other names are ignored. "GalleryURL" loses every "http://", in any case.
void setItemField(AuctionItem& item, const QString& elementName, const QString& text);

} // namespace quorvel

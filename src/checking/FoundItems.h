#pragma once

#include "checking/AuctionItem.h"
#include "checking/ItemDetails.h"
#include "checking/WatchedItems.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel {

// One stored item as a check reports it beyond its count: what a rich
// notice, a forward and a price drop need. Texts are as the service sent
// them, not escaped.
struct FoundItem
{
    QString itemId;
    QString title;
    QString price; // current price
    QString buyItNowPrice; // Buy It Now price; empty for a plain auction
    QString currency;
    QString localEndTime;
    QString pageAddress;
    QString picture; // stored without its "http://"
    QString endTime; // as the service wrote it, in UTC
    // The lot's seller, place, condition and shipping, for an alert that
    // keeps them; nothing for any other.
    std::optional<ItemDetails> details;
    bool relisted = false;
    qint32 alertId = 0;

    // The one price a short line shows: the Buy It Now price while there is
    // one, else the current price.
    QString countedPrice() const { return buyItNowPrice.isEmpty() ? price : buyItNowPrice; }
    // An auction that still offers Buy It Now: its current price (the bid)
    // and its Buy It Now price differ.
    bool hasBidAndBuyItNow() const { return !buyItNowPrice.isEmpty() && !price.isEmpty() && price != buyItNowPrice; }
    // The picture's web address; empty when the item has none.
    QString pictureAddress() const { return picture.isEmpty() ? QString() : QStringLiteral("http://") + picture; }
    // Whether it can be watched: an auction with an end.
    bool watchable() const;
};

FoundItem foundItemOf(const AuctionItem& item);
// The watch of a found item, its price as found.
WatchedItem watchedItemOf(const FoundItem& found);

// The new items of one check.
struct NewItems
{
    QString alertName;
    qint32 alertId = 0;
    int count = 0;
    QList<FoundItem> items; // every new item, in storing order
};

// Gives the new items the details the check read of them (an alert that
// keeps details).
void attachDetails(NewItems& found, const std::vector<AuctionItem>& items);

// Takes the lots the alert's details mark as relisted out of the new items
// (and their count). Runs inside the check's transaction.
void leaveOutRelists(NewItems& found);

// Which price of an item a drop compares, like with like: an auction loses
// its Buy It Now price with its first bid, and its bid is no Buy It Now.
enum class PriceKind { BuyItNow, Current };

// An item already seen whose price fell from what the check before found,
// in the same kind of price and the same currency (item.currency).
struct PriceDrop
{
    QString alertName;
    qint32 alertId = 0;
    FoundItem item;
    QString oldPrice;
    QString newPrice;
    PriceKind kind = PriceKind::BuyItNow;
};

} // namespace quorvel

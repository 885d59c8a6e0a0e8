#pragma once

#include "ListingDetails.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::service {

enum class ListingFormat { Auction, AuctionWithBuyItNow, FixedPrice };

// Price, bids and Buy It Now of a listing at a moment: auctions collect
// their bids as they run, most of them near the end, and the Buy It Now
// option of an auction goes with its first bid.
struct ListingState
{
    double currentPrice = 0;
    int bidCount = 0;
    std::optional<double> buyItNowPrice;
};

// One listing of the marketplace. Times are UTC milliseconds since the Unix
// epoch. Prices are in the listing's currency.
struct Listing
{
    qint64 itemId = 0;
    int siteId = 0;
    QString currency;
    QString title;
    QString description;
    QByteArray titleWords; // normalizedWords(title)
    QByteArray descriptionWords; // normalizedWords(description)
    qint64 startMs = 0;
    qint64 endMs = 0;
    ListingFormat format = ListingFormat::Auction;
    double startPrice = 0; // opening bid, or the fixed price
    double buyItNowPrice = 0; // auctions with Buy It Now only
    double finalPrice = 0; // what an auction has reached when it ends
    int finalBids = 0; // bids an auction has when it ends
    bool acceptsPayPal = true;
    int categoryId = 0;
    bool hasPicture = true;
    QString location;
    ListingDetails details;
    // A live marketplace reports these itself; a made-up listing leaves
    // them empty and gets its state from stateAt and its addresses from
    // the service.
    std::optional<ListingState> reportedState;
    QString pageAddress;
    QString pictureAddress;
};

ListingState stateAt(const Listing& listing, qint64 nowMs);
bool isActive(const Listing& listing, qint64 nowMs);
// Fills titleWords and descriptionWords from the texts.
void indexWords(Listing& listing);

// The text in lower case with every run of characters other than letters
// and digits turned into one space, with a space before and after:
// "Lot of 5 iPod-Nano!" gives " lot of 5 ipod nano ". Phrases are then
// found by plain substring search.
QByteArray normalizedWords(QStringView text);

} // namespace quorvel::service

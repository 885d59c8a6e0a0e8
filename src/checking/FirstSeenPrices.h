#pragma once

#include "checking/AuctionItem.h"
#include "checking/FoundItems.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel {

// Each item's price as the checks of an alert found it, in table
// "item_first_seen" of its own, so "auctions" and what reads it stay as they
// are. Only alerts that ask for price drops write here.
//
// Columns: alert, ebayid (the key), price (the price the latest check found),
// kind ("buynow" or "current": which price that is), currency, seen (when
// first stored, ISO 8601), told (the price the latest drop was told at;
// empty until the first). A row of an older database has no kind: its next
// check starts afresh.

// Creates the table when the database has none yet, and adds the kind
// column to one from before it. Runs on the calling thread's connection.
bool ensureFirstSeenTable();

// The number in a stored price text ("12.50"); nothing for text that is none.
std::optional<double> priceValue(const QString& text);

// The least fall told as a drop, as a share of the price before. Prices
// converted into the site's currency move with the exchange rate, which
// from one day to the next stays well within this; a seller's markdown is
// seldom smaller.
inline constexpr double kLeastDropShare = 0.03;

// A fall of an item's price between two checks.
struct PriceFall
{
    PriceKind kind = PriceKind::BuyItNow;
    QString from;
    QString to;
};

// Notes the price of an item a check stores for an alert that wants price
// drops, and returns the fall when it is one: the same kind of price (the
// Buy It Now price while the item has one, else its current price) in the
// same currency as the check before found, lower by kLeastDropShare at
// least. A change of kind or of currency, or a price that is no number,
// starts afresh and is no drop. Every check keeps the price it found, so a
// drop is told once. Runs inside the check's transaction: the fall is marked
// told there, and the caller tells it once that commits.
std::optional<PriceFall> notePrice(const AuctionItem& item, const QDateTime& now);

} // namespace quorvel

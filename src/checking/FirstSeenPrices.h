#pragma once

#include "checking/AuctionItem.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel {

// Each item's first stored price and time, per alert, in table
// "item_first_seen" of its own, so "auctions" and what reads it stay as they
// are. Only alerts that ask for price drops write here.
//
// Columns: alert, ebayid (the key), price (the counted price when first
// stored), currency, seen (when, ISO 8601), told (the lowest price a drop
// was told at; empty until the first drop).

// Creates the table when the database has none yet (an older database).
// Runs on the calling thread's connection.
bool ensureFirstSeenTable();

// The number in a stored price text ("12.50"); nothing for text that is none.
std::optional<double> priceValue(const QString& text);

// Notes an item a check stores for an alert that wants price drops: the
// first time, keeps its price and the time; later, when its counted price
// lies below the lowest price known (the first, or the last drop told),
// keeps the new one and returns the price it fell from. Each drop is told
// once. Runs inside the check's transaction.
std::optional<QString> notePrice(const AuctionItem& item, const QDateTime& now);

} // namespace quorvel

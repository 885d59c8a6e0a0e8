#pragma once

#include "checking/FoundItems.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace quorvel {

// Makes an item's page address from its id.
using PageMaker = std::function<QString(const QString& itemId)>;

// The JSON document a forward sends: the alert's name and, per new item,
// its id, title, prices as numbers (price: the Buy It Now price of a
// fixed-price item, else the current one; currentPrice; buyItNowPrice, null
// for a plain auction) with the currency beside them, the end time in ISO
// 8601 UTC (null when unknown), page and picture addresses; for an alert
// that keeps the lots' details also the seller with feedback, location,
// condition, shipping cost and whether the lot is relisted. A one-line
// summary rides along under the names that push and chat services read
// ("title" and "message", "text", "content").
QByteArray forwardDocument(const NewItems& found, const PageMaker& pageOf);

// The new items in words for a person: a line per item (title, price and
// currency, page), at most `shown` items, then how many more. `outside`
// readies the alert's name and the titles for where the text goes.
using TextReady = std::function<QString(const QString&)>;
QString forwardText(const NewItems& found, const PageMaker& pageOf, const TextReady& outside = {}, qsizetype shown = 5);

// The new items "Send a test" forwards.
NewItems testItems();

} // namespace quorvel

#pragma once

#include "checking/FoundItems.h"

#include <QByteArray>
#include <functional>

namespace quorvel {

// The JSON document a forward sends: the alert's name and, per new item,
// its id, title, price (the Buy It Now price of a fixed-price item), currency,
// end time, page and picture addresses; for an alert that keeps the lots'
// details also the seller with feedback, location, condition, shipping cost
// and whether the lot is relisted. A one-line summary rides along under
// the names that push and chat services read ("title" and "message",
// "text", "content"), so the same document serves them unchanged.
//
// pageOf makes an item's page address from its id.
QByteArray forwardDocument(const NewItems& found, const std::function<QString(const QString&)>& pageOf);

// The new items "Send a test" forwards.
NewItems testItems();

} // namespace quorvel

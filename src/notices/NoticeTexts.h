#pragma once

#include "checking/CheckNotice.h"
#include "checking/FoundItems.h"

#include <QString>

namespace quorvel {

// The notices of the checks, in the notice window's markup. Every link
// target is the alert id. Texts that come from the service are escaped so
// they can never add markup or links of their own; the alert name is the
// user's and is not.

QString noticeMarkup(const CheckNotice& notice);
QString newItemsNotice(const QString& alertName, qint32 alertId, int newCount);
// An item seen before is cheaper now: the item, which price fell from what
// to what, the alert.
QString priceDropNotice(const PriceDrop& drop);

// Plain texts, for notices that are not markup.
// An item's price with its currency: the Buy It Now price or the current
// price, and both, named, for an auction that still offers Buy It Now
// ("Bid 10.00 USD · Buy It Now 45.00 USD"; `between` stands between the two).
QString itemPriceText(const FoundItem& item, const QString& between = QStringLiteral(" \u00b7 "));
// "Buy It Now was 45.00 USD, now 40.00 USD"; "Price was …" for a current price.
QString priceDropText(const PriceDrop& drop);
// Forwarding new items failed; message says why, in the forwarder's words.
QString forwardingFailedNotice(const QString& message);

} // namespace quorvel

#pragma once

#include "checking/CheckNotice.h"
#include "checking/FoundItems.h"
#include "checking/WatchReminders.h"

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
// A watched auction ends soon: the item, how soon and when, its price when
// a check saw it lately, the alert.
QString reminderNotice(const WatchReminder& reminder);

// Plain texts, for notices that are not markup.
// An item's price with its currency: the Buy It Now price or the current
// price, and both, named, for an auction that still offers Buy It Now
// ("Bid 10.00 USD \u00b7 Buy It Now 45.00 USD"; `between` stands between the two).
QString itemPriceText(const FoundItem& item, const QString& between = QStringLiteral(" \u00b7 "));
// "Buy It Now was 45.00 USD, now 40.00 USD"; "Price was …" for a current price.
QString priceDropText(const PriceDrop& drop);
// "Ends in 10 minutes, at 01/03/2024 12:00:00, now 9.99 USD": the plain
// line of a reminder, the desktop's body and the notice's second line.
QString reminderLine(const WatchReminder& reminder);
// Forwarding new items failed; message says why, in the forwarder's words.
QString forwardingFailedNotice(const QString& message);

} // namespace quorvel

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
// An item seen before is cheaper now: the item, the price it fell from and
// the new one, the alert.
QString priceDropNotice(const PriceDrop& drop);
// Forwarding new items failed; message says why, in the forwarder's words.
QString forwardingFailedNotice(const QString& message);

} // namespace quorvel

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
// An item seen before is cheaper now: the item, the price it fell from and
// the new one, the alert.
QString priceDropNotice(const PriceDrop& drop);
// A watched auction ends soon: the item, how soon and when, its price when
// a check saw it lately, the alert.
QString reminderNotice(const WatchReminder& reminder);
// "ends in 10 minutes, at 01/03/2024 12:00:00, now 9.99 USD": the plain
// line of a reminder, the desktop's body and the notice's second line.
QString reminderLine(const WatchReminder& reminder);
// Forwarding new items failed; message says why, in the forwarder's words.
QString forwardingFailedNotice(const QString& message);

} // namespace quorvel

#pragma once

#include "checking/FoundItems.h"

#include <QString>

namespace quorvel {

// The notices a check shows, in the notice window's markup. Every link
// target is the alert id. Texts that come from the service are escaped so
// they can never add markup or links of their own.

QString refusalNotice(const QString& alertName);
QString newItemsNotice(const QString& alertName, qint32 alertId, int newCount);
QString errorNotice(const QString& alertName, qint32 alertId, const QString& errorCode, const QString& severityCode,
                    const QString& longMessage);
// The error notice for an answer that could not be read; cause completes
// "The answer could not be read: ".
QString unreadableAnswerNotice(const QString& alertName, qint32 alertId, const QString& cause);
// The error notice for a check that got no usable answer from the search
// service, its retry included: the host it asked and why it failed.
QString noAnswerNotice(const QString& alertName, qint32 alertId, const QString& host, const QString& reason);
// The error notice for a check whose results the database did not take
// whole: how many items it could not store (0: the rest of the writes
// failed) and why.
QString storeFailureNotice(const QString& alertName, qint32 alertId, int unstoredItems, const QString& reason);
// An item seen before is cheaper now: the item, the price it fell from and
// the new one, the alert.
QString priceDropNotice(const PriceDrop& drop);
QString totalsWarning(const QString& alertName, qint32 alertId, int pageSize, const QString& totalItems);

} // namespace quorvel

/*
 * Turns new items and price drops into notices for the session's showNotice; subclasses must still
 * override both functions.
 */
#include "checking/CheckSession.h"

#include "checking/Notices.h"

namespace quorvel {

void CheckSession::showNewItems(const NewItems& found)
{
    showNotice(newItemsNotice(found.alertName, found.alertId, found.count));
}

void CheckSession::showPriceDrop(const PriceDrop& drop)
{
    showNotice(priceDropNotice(drop));
}

} // namespace quorvel

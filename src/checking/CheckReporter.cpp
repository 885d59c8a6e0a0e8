/*
 * Turns new items and price drops into notices for the subclass's showNotice; both functions stay
 * pure virtual for subclasses.
 */
#include "checking/CheckReporter.h"

#include "checking/Notices.h"

namespace quorvel {

void CheckReporter::showNewItems(const NewItems& found)
{
    showNotice(newItemsNotice(found.alertName, found.alertId, found.count));
}

void CheckReporter::showPriceDrop(const PriceDrop& drop)
{
    showNotice(priceDropNotice(drop));
}

} // namespace quorvel

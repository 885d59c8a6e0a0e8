/*
 * Turns new items and price drops into notice texts for the virtual ShowNotice, unless an
 * implementation overrides these defaults.
 */
#include "checking/CheckReporter.h"

#include "checking/Notices.h"

namespace quorvel {

void CheckReporter::ShowNewItems(const NewItems& found)
{
    ShowNotice(NewItemsNotice(found.alertName, found.alertId, found.count));
}

void CheckReporter::ShowPriceDrop(const PriceDrop& drop)
{
    ShowNotice(PriceDropNotice(drop));
}

} // namespace quorvel

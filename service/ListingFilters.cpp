/*
 * Decides whether a lot meets a search's filters, with two degrees of strictness.
 * passesListingFilters largely treats a missing detail as a failure, while keepsReturnedLot lets
 * most missing details pass; both share sellerWanted and feedbackEnough. The checks only read the
 * lot's details, and a filter that is not set lets the lot through.
 */
#include "ListingFilters.h"

#include <algorithm>

namespace quorvel::service {

// detailsWanted is left out, as it asks for data and rules no lot out.
bool ListingFilters::any() const
{
    return !sellers.isEmpty() || !excludedSellers.isEmpty() || minFeedbackScore || minPositivePercent
           || !itemCountry.isEmpty() || pickup || !conditionIds.isEmpty() || freeShippingOnly
           || !deliveryCountry.isEmpty();
}

bool sellerWanted(const ListingDetails& details, const ListingFilters& filters)
{
    const auto isListed = [&details](const QStringList& names) {
        return std::any_of(names.begin(), names.end(), [&details](const QString& n) { return details.sellerIs(n); });
    };
    if (!filters.sellers.isEmpty() && !isListed(filters.sellers))
        return false;
    return !isListed(filters.excludedSellers);
}

bool feedbackEnough(const ListingDetails& details, const ListingFilters& filters)
{
    // An unknown score counts as 0, so it still meets a minimum of 0.
    if (filters.minFeedbackScore && details.feedbackScore.value_or(0) < *filters.minFeedbackScore)
        return false;
    if (!filters.minPositivePercent)
        return true;
    const int score = details.feedbackScore.value_or(0);
    if (!details.positivePercent)
        return false;
    // With a minimum of 98, a lot at 0.0 percent passes with a score of 12 but fails with a score
    // of 0.
    if (*details.positivePercent == 0.0 && score > 0)
        return true;
    return *details.positivePercent >= *filters.minPositivePercent;
}

std::optional<double> pickupDistance(const ListingDetails& details, const PickupArea& area)
{
    if (!details.latitude || !details.longitude)
        return std::nullopt;
    const std::optional<GeoPoint> buyer = postalCodePoint(area.country, area.postalCode);
    if (!buyer)
        return std::nullopt;
    const double km = distanceKm(*buyer, {*details.latitude, *details.longitude});
    return area.unit == DistanceUnit::Miles ? km / kKilometresPerMile : km;
}

bool passesListingFilters(const ListingDetails& details, const ListingFilters& filters)
{
    if (!sellerWanted(details, filters) || !feedbackEnough(details, filters))
        return false;
    if (!filters.itemCountry.isEmpty() && details.country != filters.itemCountry)
        return false;
    if (filters.pickup) {
        // Local pickup is arranged in the seller's own country.
        if (!details.localPickup || details.country != filters.pickup->country)
            return false;
        // Without a known point on both sides the lot is dropped, as nothing shows that it lies
        // within the radius.
        const std::optional<double> distance = pickupDistance(details, *filters.pickup);
        if (!distance || *distance > filters.pickup->radius)
            return false;
    }
    if (!filters.conditionIds.isEmpty() && !filters.conditionIds.contains(details.conditionId))
        return false;
    // value_or(1) makes an unknown cost count as not free.
    if (filters.freeShippingOnly
        && (details.shippingType == ShippingType::PickupOnly || details.shippingCost.value_or(1) != 0.0))
        return false;
    if (!filters.deliveryCountry.isEmpty() && !details.shipsWorldwide
        && !details.shipsTo.contains(filters.deliveryCountry))
        return false;
    return true;
}

bool keepsReturnedLot(const ListingDetails& details, const ListingFilters& filters)
{
    if (!feedbackEnough(details, filters))
        return false;
    // A lot that names no seller is kept, even when a list of wanted sellers is set.
    if ((!details.seller.isEmpty() || !details.sellerUserId.isEmpty()) && !sellerWanted(details, filters))
        return false;
    if (!filters.itemCountry.isEmpty() && !details.country.isEmpty() && details.country != filters.itemCountry)
        return false;
    // The distance is compared as given, so it must be in the pickup area's unit. The half unit is
    // slack at the edge: with a radius of 10, 10.5 stays and 10.6 goes.
    if (filters.pickup && details.distance && *details.distance > filters.pickup->radius + 0.5)
        return false;
    if (!filters.conditionIds.isEmpty() && details.conditionId != 0
        && !filters.conditionIds.contains(details.conditionId))
        return false;
    return !filters.freeShippingOnly || !details.shippingCost || *details.shippingCost == 0.0;
}

bool isSellerNameForm(const QString& name)
{
    static const QString kRefused = QStringLiteral("|,{}\"'");
    return !name.isEmpty() && name.size() <= 64 && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || kRefused.contains(c);
    });
}

} // namespace quorvel::service

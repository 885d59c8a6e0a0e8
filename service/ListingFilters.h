#pragma once

#include "ListingDetails.h"
#include "Places.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::service {

// Lots that can be picked up within a radius of a buyer's postal code.
struct PickupArea
{
    QString country;
    QString postalCode;
    int radius = 0;
    DistanceUnit unit = DistanceUnit::Miles;
};

// What a search asks of a lot beyond its words, price and type: its seller,
// the seller's feedback, where it lies, its condition and its shipping.
// Every part is off unless set.
struct ListingFilters
{
    QStringList sellers; // only these
    QStringList excludedSellers; // never these
    std::optional<int> minFeedbackScore;
    std::optional<double> minPositivePercent;
    QString itemCountry; // lies in this country
    std::optional<PickupArea> pickup;
    QList<int> conditionIds;
    bool freeShippingOnly = false;
    QString deliveryCountry; // ships to this country
    // The answer carries the lots' details even without a filter (an alert
    // that marks relisted lots).
    bool detailsWanted = false;

    bool any() const;
    bool wantsDetails() const { return detailsWanted || any(); }
};

// The most names one seller list may hold (the marketplace's own limit).
inline constexpr int kMaxSellers = 250;
// A pickup radius from 1 to this, in its unit.
inline constexpr int kMaxPickupRadius = 1000;

// The seller lists: in the first list when there is one, in neither.
bool sellerWanted(const ListingDetails& details, const ListingFilters& filters);

// The feedback minimum. A percentage of 0.0 with a positive score means no
// ratings lately, so such a seller is not dropped for the percentage.
bool feedbackEnough(const ListingDetails& details, const ListingFilters& filters);

// The distance of a lot from the area's postal code, in the area's unit;
// nothing when either place is unknown.
std::optional<double> pickupDistance(const ListingDetails& details, const PickupArea& area);

// Every filter, as the simulated marketplace applies them.
bool passesListingFilters(const ListingDetails& details, const ListingFilters& filters);

// A lot the live marketplace returned for these filters: the feedback
// minimum, which the marketplace cannot apply, and, as a second look, each
// filter it was sent, where the lot says enough to tell. A lot without
// feedback figures fails a feedback minimum.
bool keepsReturnedLot(const ListingDetails& details, const ListingFilters& filters);

// A seller name as the marketplace takes it in a list: 1 to 64 characters,
// none of them a blank, a control character, "|", ",", "{", "}" or a quote.
bool isSellerNameForm(const QString& name);

} // namespace quorvel::service

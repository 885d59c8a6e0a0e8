#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::service {

enum class ShippingType { Unknown, Free, Flat, Calculated, PickupOnly };
enum class DistanceUnit { Miles, Kilometres };

// What a listing says of its seller, its place, its condition and its
// shipping; empty where the marketplace does not say. Sellers' names and
// ids are compared without regard to case.
struct ListingDetails
{
    // The name the marketplace shows: on the United States site this may be
    // the seller's immutable user id instead of the user name.
    QString seller;
    // The immutable user id, when the marketplace gives it as well.
    QString sellerUserId;
    std::optional<int> feedbackScore;
    // "0.0" with a positive score means no ratings lately, not all negative.
    std::optional<double> positivePercent;

    QString country; // ISO 3166 two-letter code
    QString postalCode; // masked as the marketplace shows it: "752**"
    // Where the lot lies, for the distance of a local pickup search; the live
    // marketplace gives the distance itself instead.
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> distance; // from the buyer's postal code, when asked
    DistanceUnit distanceUnit = DistanceUnit::Miles;
    bool localPickup = false;

    int conditionId = 0; // 0: not given
    QString conditionName;
    std::optional<bool> returnsAccepted;

    ShippingType shippingType = ShippingType::Unknown;
    std::optional<double> shippingCost;
    // Countries it ships to; empty with shipsWorldwide false: not known.
    QStringList shipsTo;
    bool shipsWorldwide = false;

    // When the lot was first listed: an earlier listing's start for a lot
    // listed again after it did not sell; 0 when not known.
    qint64 originMs = 0;

    bool known() const { return !seller.isEmpty() || !country.isEmpty() || conditionId != 0; }
    // True when the seller goes by this name or id (any case).
    bool sellerIs(const QString& nameOrId) const;
};

} // namespace quorvel::service

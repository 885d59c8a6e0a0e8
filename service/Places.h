#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quorvel::service {

// Where the simulated marketplace's lots lie, and how far a buyer's postal
// code is from them. The figures are a town's centre: close enough for a
// pickup radius, and no more is claimed.
struct Place
{
    QString country; // ISO 3166 two-letter code
    QString city;
    QString region; // state or province; may be empty
    QString postalCode; // masked as the marketplace shows it; empty where the country has none
    double latitude = 0;
    double longitude = 0;

    // "Dallas, Texas, US", as an item's location reads.
    QString locationText() const;
};

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
};

// The place of a location text the generator draws from a site's places
// ("Dallas, Texas"); nullptr for none of them.
const Place* placeOfLocation(const QString& location);

// Where lots of a site come from when the seller is abroad, with weights:
// most from China, as the recorded answers of the United States site show.
struct AbroadPlaces
{
    QList<const Place*> places;
    QList<int> weights;
};
const AbroadPlaces& abroadPlacesFor(const QString& homeCountry);

// The two-letter code of the country a site's buyers and home sellers live in.
QString homeCountryOf(int siteId);

// Whether the text is a two-letter country code the world knows ("GB",
// never "UK").
bool isCountryCode(const QString& code);

// A postal code as the marketplace takes it: letters and digits only (no
// blank), 2 to 10 of them.
bool isPostalCodeForm(const QString& postalCode);

// The point of a buyer's postal code: the best known place whose code it
// begins with, else the centre of its region (United States ZIP codes by
// their first digit) or of its country. Nothing for a country without
// known places or a code of the wrong form.
std::optional<GeoPoint> postalCodePoint(const QString& country, const QString& postalCode);

// Great-circle distance in kilometres.
double distanceKm(const GeoPoint& from, const GeoPoint& to);

inline constexpr double kKilometresPerMile = 1.609344;

} // namespace quorvel::service

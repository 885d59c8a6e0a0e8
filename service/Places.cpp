/*
 * Holds a fixed table of towns and answers questions about it: which town a location text names,
 * where a site's foreign lots come from, where a postal code lies and how far apart two points
 * are. The table is built once and never changed, and the other functions hand out pointers into
 * it. A postal code is checked for its form, then matched against the towns' code prefixes, and
 * only then placed by region or country. Country codes tie the parts together, so the spelling in
 * homeCountryOf(), the table and the lists must agree.
 */
#include "Places.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <numbers>

namespace quorvel::service {

namespace {

// Seller places of the sites (their location texts are the generator's),
// the places lots come from when their seller is abroad, and a few more
// towns buyers give postal codes of.
const QList<Place>& places()
{
    // Pointers to these rows are handed out and kept in the lists of abroadPlacesFor(), so the
    // list must stay unchanged once built. Searches by name take the first row that fits. The
    // asterisks of a postal code stand at its end, and what comes before them is the prefix that
    // postalCodePoint() compares.
    static const QList<Place> list = {
        {QStringLiteral("US"), QStringLiteral("Dallas"), QStringLiteral("Texas"), QStringLiteral("752**"), 32.78,
         -96.80},
        {QStringLiteral("US"), QStringLiteral("Newark"), QStringLiteral("New Jersey"), QStringLiteral("071**"), 40.74,
         -74.17},
        {QStringLiteral("US"), QStringLiteral("Los Angeles"), QStringLiteral("California"), QStringLiteral("900**"),
         34.05, -118.24},
        {QStringLiteral("US"), QStringLiteral("Miami"), QStringLiteral("Florida"), QStringLiteral("331**"), 25.76,
         -80.19},
        {QStringLiteral("US"), QStringLiteral("Chicago"), QStringLiteral("Illinois"), QStringLiteral("606**"), 41.88,
         -87.63},
        {QStringLiteral("US"), QStringLiteral("Detroit"), QStringLiteral("Michigan"), QStringLiteral("482**"), 42.33,
         -83.05},
        {QStringLiteral("US"), QStringLiteral("Houston"), QStringLiteral("Texas"), QStringLiteral("770**"), 29.76,
         -95.37},
        {QStringLiteral("US"), QStringLiteral("Phoenix"), QStringLiteral("Arizona"), QStringLiteral("850**"), 33.45,
         -112.07},
        {QStringLiteral("US"), QStringLiteral("New York"), QStringLiteral("New York"), QStringLiteral("100**"), 40.71,
         -74.01},
        {QStringLiteral("US"), QStringLiteral("Boston"), QStringLiteral("Massachusetts"), QStringLiteral("021**"),
         42.36, -71.06},
        {QStringLiteral("US"), QStringLiteral("San Francisco"), QStringLiteral("California"), QStringLiteral("941**"),
         37.77, -122.42},
        {QStringLiteral("US"), QStringLiteral("Seattle"), QStringLiteral("Washington"), QStringLiteral("981**"), 47.61,
         -122.33},
        {QStringLiteral("CA"), QStringLiteral("Toronto"), QStringLiteral("Ontario"), QStringLiteral("M5V***"), 43.65,
         -79.38},
        {QStringLiteral("CA"), QStringLiteral("Vancouver"), QStringLiteral("British Columbia"),
         QStringLiteral("V6B***"), 49.28, -123.12},
        {QStringLiteral("CA"), QStringLiteral("Calgary"), QStringLiteral("Alberta"), QStringLiteral("T2P***"), 51.05,
         -114.07},
        {QStringLiteral("GB"), QStringLiteral("Manchester"), QString(), QStringLiteral("M1***"), 53.48, -2.24},
        {QStringLiteral("GB"), QStringLiteral("Birmingham"), QString(), QStringLiteral("B1***"), 52.49, -1.89},
        {QStringLiteral("GB"), QStringLiteral("London"), QString(), QStringLiteral("EC1***"), 51.51, -0.13},
        {QStringLiteral("GB"), QStringLiteral("Leeds"), QString(), QStringLiteral("LS1***"), 53.80, -1.55},
        {QStringLiteral("AU"), QStringLiteral("Sydney"), QStringLiteral("NSW"), QStringLiteral("20**"), -33.87, 151.21},
        {QStringLiteral("AU"), QStringLiteral("Melbourne"), QStringLiteral("VIC"), QStringLiteral("30**"), -37.81,
         144.96},
        {QStringLiteral("AU"), QStringLiteral("Brisbane"), QStringLiteral("QLD"), QStringLiteral("40**"), -27.47,
         153.03},
        {QStringLiteral("FR"), QStringLiteral("Paris"), QString(), QStringLiteral("750**"), 48.86, 2.35},
        {QStringLiteral("FR"), QStringLiteral("Lyon"), QString(), QStringLiteral("690**"), 45.76, 4.84},
        {QStringLiteral("FR"), QStringLiteral("Marseille"), QString(), QStringLiteral("130**"), 43.30, 5.37},
        {QStringLiteral("IT"), QStringLiteral("Milano"), QString(), QStringLiteral("201**"), 45.46, 9.19},
        {QStringLiteral("IT"), QStringLiteral("Roma"), QString(), QStringLiteral("001**"), 41.90, 12.50},
        {QStringLiteral("IT"), QStringLiteral("Napoli"), QString(), QStringLiteral("801**"), 40.85, 14.27},
        {QStringLiteral("BE"), QStringLiteral("Antwerpen"), QString(), QStringLiteral("20**"), 51.22, 4.40},
        {QStringLiteral("BE"), QStringLiteral("Bruxelles"), QString(), QStringLiteral("10**"), 50.85, 4.35},
        {QStringLiteral("BE"), QStringLiteral("Gent"), QString(), QStringLiteral("90**"), 51.05, 3.72},
        {QStringLiteral("ES"), QStringLiteral("Madrid"), QString(), QStringLiteral("280**"), 40.42, -3.70},
        {QStringLiteral("ES"), QStringLiteral("Barcelona"), QString(), QStringLiteral("080**"), 41.39, 2.17},
        {QStringLiteral("ES"), QStringLiteral("Valencia"), QString(), QStringLiteral("460**"), 39.47, -0.38},
        {QStringLiteral("HK"), QStringLiteral("Kowloon"), QString(), QString(), 22.32, 114.17},
        {QStringLiteral("HK"), QStringLiteral("Sha Tin"), QString(), QString(), 22.38, 114.19},
        {QStringLiteral("HK"), QStringLiteral("Central"), QString(), QString(), 22.28, 114.16},
        {QStringLiteral("IN"), QStringLiteral("Mumbai"), QString(), QStringLiteral("400***"), 19.08, 72.88},
        {QStringLiteral("IN"), QStringLiteral("Delhi"), QString(), QStringLiteral("110***"), 28.70, 77.10},
        {QStringLiteral("IN"), QStringLiteral("Bangalore"), QString(), QStringLiteral("560***"), 12.97, 77.59},
        {QStringLiteral("SG"), QStringLiteral("Singapore"), QString(), QStringLiteral("01****"), 1.29, 103.85},
        {QStringLiteral("CN"), QStringLiteral("Shenzhen"), QStringLiteral("Guangdong"), QStringLiteral("518***"), 22.54,
         114.06},
        {QStringLiteral("CN"), QStringLiteral("Guangzhou"), QStringLiteral("Guangdong"), QStringLiteral("510***"),
         23.13, 113.26},
        {QStringLiteral("CN"), QStringLiteral("Dongguan"), QStringLiteral("Guangdong"), QStringLiteral("523***"), 23.02,
         113.75},
        {QStringLiteral("CN"), QStringLiteral("Yiwu"), QStringLiteral("Zhejiang"), QStringLiteral("322***"), 29.31,
         120.08},
        {QStringLiteral("CN"), QStringLiteral("Shanghai"), QString(), QStringLiteral("200***"), 31.23, 121.47},
    };
    return list;
}

// Both names must match exactly, capitals included; nullptr when no row has them.
const Place* placeIn(const QString& country, const QString& city)
{
    for (const Place& place : places()) {
        if (place.country == country && place.city == city)
            return &place;
    }
    return nullptr;
}

// Where a country's postal codes are when no known town matches: its
// middle, roughly. United States ZIP codes are placed by their first digit.
std::optional<GeoPoint> regionPoint(const QString& country, const QString& code)
{
    if (country == QLatin1String("US")) {
        static const GeoPoint byFirstDigit[10] = {{42.4, -71.4},  {41.0, -75.5}, {37.5, -78.5}, {32.5, -84.5},
                                                  {40.0, -85.0},  {44.5, -93.5}, {39.0, -94.5}, {31.5, -96.5},
                                                  {39.5, -108.0}, {37.0, -120.5}};
        // The caller has checked the form, so there is a first character to read. "30301" takes
        // entry 3, the point 32.5, -84.5; a code that begins with a letter gives nothing.
        const int digit = code.at(0).digitValue();
        if (digit < 0)
            return std::nullopt;
        return byFirstDigit[digit];
    }
    // Hong Kong is not listed and its towns have no codes in the table, so a postal code there
    // never gives a point. Germany is the reverse: no towns, but a middle.
    static const QList<std::pair<const char*, GeoPoint>> middles = {
        {"CA", {45.4, -75.7}}, {"GB", {52.5, -1.5}},  {"AU", {-33.0, 147.0}}, {"FR", {46.6, 2.4}},
        {"IT", {42.8, 12.5}},  {"BE", {50.6, 4.5}},   {"ES", {40.2, -3.7}},   {"IN", {21.0, 78.0}},
        {"SG", {1.35, 103.8}}, {"CN", {30.0, 114.0}}, {"DE", {51.2, 10.4}}};
    for (const auto& [code2, point] : middles) {
        if (country == QLatin1String(code2))
            return point;
    }
    return std::nullopt;
}

} // namespace

QString Place::locationText() const
{
    // An empty region is left out instead of leaving a gap between commas: "Paris, FR".
    QStringList parts{city};
    if (!region.isEmpty())
        parts << region;
    parts << country;
    return parts.join(QStringLiteral(", "));
}

// The city must be followed by a comma or the end of the text, so "Roma" is not found in "Romano,
// IT". Region and country are not compared, which works as long as no two rows share a city name;
// a second London would never be reached.
const Place* placeOfLocation(const QString& location)
{
    for (const Place& place : places()) {
        const qsizetype length = place.city.size();
        if (location.startsWith(place.city) && (location.size() == length || location.at(length) == QLatin1Char(',')))
            return &place;
    }
    return nullptr;
}

// The lists are built on the first call and live as long as the program, so the returned reference
// stays valid.
const AbroadPlaces& abroadPlacesFor(const QString& homeCountry)
{
    // Town i goes with weight i, so both lists need the same length. Each pair must be spelled as
    // in the table, for the pointer from placeIn() is stored unchecked. The weights of every list
    // below add up to 100 and can be read as percentages.
    const auto make = [](const QList<std::pair<const char*, const char*>>& towns, const QList<int>& weights) {
        AbroadPlaces abroad;
        for (const auto& [country, city] : towns)
            abroad.places << placeIn(QLatin1String(country), QLatin1String(city));
        abroad.weights = weights;
        return abroad;
    };
    static const AbroadPlaces fromChina = make({{"CN", "Shenzhen"},
                                                {"CN", "Guangzhou"},
                                                {"CN", "Dongguan"},
                                                {"CN", "Yiwu"},
                                                {"CN", "Shanghai"},
                                                {"HK", "Kowloon"}},
                                               {30, 20, 15, 15, 8, 12});
    // Kowloon is left out, since for Hong Kong it is not abroad.
    static const AbroadPlaces forHongKong = make(
        {{"CN", "Shenzhen"}, {"CN", "Guangzhou"}, {"CN", "Dongguan"}, {"CN", "Yiwu"}}, {40, 25, 20, 15});
    static const AbroadPlaces mixed = make({{"CN", "Shenzhen"},
                                            {"CN", "Guangzhou"},
                                            {"CN", "Yiwu"},
                                            {"HK", "Kowloon"},
                                            {"US", "Newark"},
                                            {"GB", "London"}},
                                           {30, 20, 15, 10, 15, 10});
    // The mixed list with Paris in place of London, which would be at home here.
    static const AbroadPlaces mixedForBritain = make(
        {{"CN", "Shenzhen"}, {"CN", "Guangzhou"}, {"CN", "Yiwu"}, {"HK", "Kowloon"}, {"US", "Newark"}, {"FR", "Paris"}},
        {30, 20, 15, 10, 15, 10});
    if (homeCountry == QLatin1String("US"))
        return fromChina;
    if (homeCountry == QLatin1String("HK"))
        return forHongKong;
    // Any other country gets the mixed list. It names Newark and London, so a new home country
    // with a town in it needs a list of its own, as Britain has.
    return homeCountry == QLatin1String("GB") ? mixedForBritain : mixed;
}

// Every code returned here has towns in the table. Ids without a case of their own, unknown ones
// included, count as the United States.
QString homeCountryOf(int siteId)
{
    switch (siteId) {
    case 2:
        return QStringLiteral("CA");
    case 3:
        return QStringLiteral("GB");
    case 15:
        return QStringLiteral("AU");
    case 71:
        return QStringLiteral("FR");
    case 101:
        return QStringLiteral("IT");
    case 123:
        return QStringLiteral("BE");
    case 186:
        return QStringLiteral("ES");
    case 201:
        return QStringLiteral("HK");
    case 203:
        return QStringLiteral("IN");
    case 216:
        return QStringLiteral("SG");
    default: // the United States and eBay Motors
        return QStringLiteral("US");
    }
}

bool isCountryCode(const QString& code)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}$"));
    // The pattern is needed beside the lookup, because Qt also knows three-letter codes: "GBR"
    // would name a territory but is refused here.
    return form.match(code).hasMatch() && QLocale::codeToTerritory(code) != QLocale::AnyTerritory;
}

bool isPostalCodeForm(const QString& postalCode)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{2,10}$"));
    return form.match(postalCode).hasMatch();
}

// The longest matching prefix wins; on equal length the earlier row stays. "75201" in the US
// begins with "752" and gives Dallas, 32.78, -96.80. "M21AA" in GB begins with none of the British
// prefixes and falls back to the country's middle, 52.5, -1.5.
std::optional<GeoPoint> postalCodePoint(const QString& country, const QString& postalCode)
{
    if (!isPostalCodeForm(postalCode))
        return std::nullopt;
    // The prefixes are in capitals, so "m5v2t6" finds Toronto's "M5V" only after this.
    const QString code = postalCode.toUpper();
    const Place* best = nullptr;
    qsizetype bestLength = 0;
    for (const Place& place : places()) {
        const QString prefix = QString(place.postalCode).remove(QLatin1Char('*'));
        // Towns without a code are passed over, because every text starts with an empty prefix.
        if (place.country == country && !prefix.isEmpty() && code.startsWith(prefix) && prefix.size() > bestLength) {
            best = &place;
            bestLength = prefix.size();
        }
    }
    if (best)
        return GeoPoint{best->latitude, best->longitude};
    // The form check above guarantees at least two characters, which regionPoint() relies on when
    // it reads the first.
    return regionPoint(country, code);
}

// The haversine formula on a sphere. One degree of latitude along a meridian is 0.0174533 radians,
// which times 6371 gives about 111.2 km.
double distanceKm(const GeoPoint& from, const GeoPoint& to)
{
    constexpr double kEarthRadiusKm = 6371.0;
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    const double dLat = radians(to.latitude - from.latitude);
    // The difference needs no wrapping at the 180th meridian: only the squared sine of its half is
    // used, and that is the same for 358 degrees as for 2.
    const double dLon = radians(to.longitude - from.longitude);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) * std::sin(dLon / 2)
                           * std::sin(dLon / 2);
    // For points on opposite sides of the globe, rounding can lift the root just above 1, where
    // asin() gives NaN; the minimum prevents that.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace quorvel::service

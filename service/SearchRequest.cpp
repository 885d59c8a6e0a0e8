/*
 * Turns the raw query string of a search request into checked search criteria or into one error
 * that says what is wrong. decodeQueryKeys makes a table of keys and values, and
 * parseSearchRequest takes that table through its checks, stopping at the first failure. The read
 * helpers share one convention: they write into the object passed by reference and return an empty
 * optional when all is well. After an error that object may be half filled, which does no harm
 * because parseSearchRequest then returns the error and drops the criteria. The signature is
 * compared before the query is decoded or an option is read.
 */
#include "SearchRequest.h"

#include "Conditions.h"
#include "Places.h"
#include "Signature.h"
#include "Sites.h"

#include <QStringDecoder>
#include <cmath>

namespace quorvel::service {

// Splits first and percent-decodes afterwards, so an encoded "%26" or "%3D" inside a value is not
// taken for a separator. An empty query string gives an empty table.
QueryKeys decodeQueryKeys(const QByteArray& rawQuery)
{
    QueryKeys keys;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" divides the pair, so Base64 padding survives: "query=YWI=" gives the
        // value "YWI=". A key without "=" is kept with an empty value and still counts as present.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        keys.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return keys;
}

namespace {

// Quotes at most 40 characters of the value to keep the message short. The three texts go into one
// arg call, so a "%2" inside the value is not filled in as a placeholder.
ServiceError badValue(const QString& key, const QString& value, const QString& expected)
{
    return {error_codes::kBadValue, QStringLiteral("Invalid parameter value."),
            QStringLiteral("The value \"%1\" of \"%2\" is not valid: %3.").arg(value.left(40), key, expected)};
}

// Keyword text from the decoded bytes: UTF-8 when they are valid UTF-8,
// else one character a byte. A check made automatically writes its blanks
// as "%20" inside the query; they are blanks again here.
QString keywordText(const QByteArray& bytes)
{
    // Stateless treats the bytes as the whole text, so a sequence cut off at the end counts as an
    // error instead of waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString makes the decoding happen here; hasError below has nothing
    // to report before that. The bytes "caf" and 0xE9 are not valid UTF-8 and become "café"
    // through Latin-1.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

// A price as the user typed it: "12.50", "12,50" or "1,234.50".
std::optional<double> parsePrice(QString text)
{
    text = text.trimmed();
    // With a dot present commas are group marks, so "1,234.50" becomes 1234.50. Without one a
    // comma is the decimal mark, so "12,50" becomes 12.50.
    if (text.contains(QLatin1Char('.')))
        text.remove(QLatin1Char(','));
    else
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// An empty optional means the text is neither answer, an empty text included. Callers must test
// for that before they use the bool, since a plain "False" is a valid result.
std::optional<bool> yesNo(const QString& text)
{
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1"))
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

// A list of seller names or ids separated by "|".
std::optional<ServiceError> readSellers(const QueryKeys& keys, const QString& key, QStringList& names)
{
    // An absent key is no error and leaves the list as it was.
    if (!keys.contains(key))
        return std::nullopt;
    const QString text = keys.value(key);
    // Empty parts are skipped, so "a||b|" gives two names. A value of separators alone gives none
    // and is refused below.
    names = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return badValue(key, text, QStringLiteral("expected seller names separated by \"|\""));
    if (names.size() > kMaxSellers)
        return badValue(key, text, QStringLiteral("at most %1 sellers, not %2").arg(kMaxSellers).arg(names.size()));
    for (const QString& name : names) {
        // The error quotes the one name that failed, not the whole list.
        if (!isSellerNameForm(name))
            return badValue(key, name, QStringLiteral("a seller name has no blank, \"|\", \",\" or quote"));
    }
    return std::nullopt;
}

// Serves the item, delivery and pickup countries alike. The value is stored before it is checked,
// so the country may be used only when no error comes back.
std::optional<ServiceError> readCountry(const QueryKeys& keys, const QString& key, QString& country)
{
    if (!keys.contains(key))
        return std::nullopt;
    country = keys.value(key);
    if (!isCountryCode(country))
        return badValue(key, country, QStringLiteral("expected a two-letter country code such as US or GB"));
    return std::nullopt;
}

// A pickup area is all or nothing: none of the four keys means no area, one to three are an error,
// and four are checked one by one.
std::optional<ServiceError> readPickup(const QueryKeys& keys, ListingFilters& f)
{
    // The code below picks the keys by position, so this order must stay country, postal code,
    // radius, unit.
    const QStringList names = {QStringLiteral("pickupCountry"), QStringLiteral("pickupPostalCode"),
                               QStringLiteral("pickupRadius"), QStringLiteral("pickupRadiusUnit")};
    const auto given = std::count_if(names.begin(), names.end(),
                                     [&keys](const QString& k) { return keys.contains(k); });
    if (given == 0)
        return std::nullopt;
    if (given < names.size())
        return badValue(QStringLiteral("pickupCountry"), keys.value(QStringLiteral("pickupCountry")),
                        QStringLiteral("a local pickup needs pickupCountry, pickupPostalCode, pickupRadius and "
                                       "pickupRadiusUnit together"));
    // Filled apart from the filters and stored at the end, so the filters never hold a
    // half-checked area.
    PickupArea area;
    if (const auto error = readCountry(keys, names.at(0), area.country))
        return error;
    area.postalCode = keys.value(names.at(1));
    if (!isPostalCodeForm(area.postalCode))
        return badValue(names.at(1), area.postalCode, QStringLiteral("expected letters and digits without blanks"));
    bool ok = false;
    // Whole numbers only: "25.5" fails the conversion. The failed result is 0, but ok is tested
    // first.
    area.radius = keys.value(names.at(2)).toInt(&ok);
    if (!ok || area.radius < 1 || area.radius > kMaxPickupRadius)
        return badValue(names.at(2), keys.value(names.at(2)),
                        QStringLiteral("expected a whole number from 1 to %1").arg(kMaxPickupRadius));
    const QString unit = keys.value(names.at(3));
    // Unlike the True and False values, the unit must match in case; "KM" is refused.
    if (unit != QLatin1String("mi") && unit != QLatin1String("km"))
        return badValue(names.at(3), unit, QStringLiteral("expected mi or km"));
    area.unit = unit == QLatin1String("km") ? DistanceUnit::Kilometres : DistanceUnit::Miles;
    f.pickup = area;
    return std::nullopt;
}

// The keys that limit a search by seller, feedback, place, condition and
// shipping; each is read only when it is there.
std::optional<ServiceError> readFilters(const QueryKeys& keys, ListingFilters& f)
{
    if (keys.contains(QStringLiteral("itemDetails"))) {
        const std::optional<bool> wanted = yesNo(keys.value(QStringLiteral("itemDetails")));
        if (!wanted)
            return badValue(QStringLiteral("itemDetails"), keys.value(QStringLiteral("itemDetails")),
                            QStringLiteral("expected True or False"));
        f.detailsWanted = *wanted;
    }
    if (const auto error = readSellers(keys, QStringLiteral("sellers"), f.sellers))
        return error;
    if (const auto error = readSellers(keys, QStringLiteral("excludeSellers"), f.excludedSellers))
        return error;
    // Shared by the number checks below; each conversion sets it anew, so it must be read before
    // the next one.
    bool ok = false;
    if (keys.contains(QStringLiteral("minFeedbackScore"))) {
        const QString text = keys.value(QStringLiteral("minFeedbackScore"));
        const int score = text.toInt(&ok);
        if (!ok || score < 0 || score > 10000000)
            return badValue(QStringLiteral("minFeedbackScore"), text, QStringLiteral("expected a whole number from 0"));
        f.minFeedbackScore = score;
    }
    if (keys.contains(QStringLiteral("minPositivePercent"))) {
        const QString text = keys.value(QStringLiteral("minPositivePercent"));
        const double percent = text.toDouble(&ok);
        // Written as a negated range because every comparison with NaN is false: "nan" converts
        // without error but is refused here.
        if (!ok || !(percent >= 0 && percent <= 100))
            return badValue(QStringLiteral("minPositivePercent"), text,
                            QStringLiteral("expected a percentage from 0 to 100"));
        f.minPositivePercent = percent;
    }
    if (const auto error = readCountry(keys, QStringLiteral("itemLocationCountry"), f.itemCountry))
        return error;
    if (const auto error = readPickup(keys, f))
        return error;
    // Can be tested only now that both have been read. Each is valid alone, but they are two
    // different limits on where the item is.
    if (!f.itemCountry.isEmpty() && f.pickup)
        return badValue(QStringLiteral("itemLocationCountry"), f.itemCountry,
                        QStringLiteral("a country and a local pickup area cannot be asked together"));
    if (keys.contains(QStringLiteral("conditionIds"))) {
        const QString text = keys.value(QStringLiteral("conditionIds"));
        // Empty parts are kept here, unlike in the seller lists, so "1000||3000" or an empty value
        // fails at the number conversion.
        const QStringList ids = text.split(QLatin1Char('|'));
        for (const QString& id : ids) {
            const int value = id.toInt(&ok);
            if (!ok || !isConditionId(value))
                return badValue(QStringLiteral("conditionIds"), text,
                                QStringLiteral("expected condition ids such as 1000|3000"));
            // Ids are added as they pass, in the order given, and one named twice is stored twice.
            f.conditionIds << value;
        }
    }
    if (keys.contains(QStringLiteral("freeShipping"))) {
        const std::optional<bool> free = yesNo(keys.value(QStringLiteral("freeShipping")));
        if (!free)
            return badValue(QStringLiteral("freeShipping"), keys.value(QStringLiteral("freeShipping")),
                            QStringLiteral("expected True or False"));
        // False is accepted and is the same as leaving the key out.
        f.freeShippingOnly = *free;
    }
    return readCountry(keys, QStringLiteral("deliveryCountry"), f.deliveryCountry);
}

// Reads the optional keys; returns an error for a value it cannot use.
std::optional<ServiceError> readOptions(const QueryKeys& keys, SearchCriteria& c)
{
    // The default stands in for a missing key only. A key sent with an empty value is neither True
    // nor False and is refused.
    const QString desc = keys.value(QStringLiteral("descriptionSearch"), QStringLiteral("False"));
    if (desc.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || desc == QStringLiteral("1"))
        c.searchDescription = true;
    else if (desc.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0 && desc != QStringLiteral("0"))
        return badValue(QStringLiteral("descriptionSearch"), desc, QStringLiteral("expected True or False"));

    const QString site = keys.value(QStringLiteral("siteID"), QStringLiteral("0"));
    bool ok = false;
    c.siteId = site.toInt(&ok);
    // The conversion flag must be tested too: "abc" converts to 0, which is also the default site
    // and would otherwise go unnoticed.
    if (!ok || !siteById(c.siteId))
        return badValue(QStringLiteral("siteID"), site, QStringLiteral("no such site"));

    // Each key is paired with the field it fills, so both prices follow the same rules.
    for (const auto& [key, slot] :
         {std::pair{QStringLiteral("priceMin"), &c.priceMin}, std::pair{QStringLiteral("priceMax"), &c.priceMax}}) {
        const QString text = keys.value(key);
        // A blank price means no limit, so an empty form field is not an error.
        if (text.trimmed().isEmpty())
            continue;
        *slot = parsePrice(text);
        // Tests whether a price was read, not whether it is zero; a limit of 0 is kept.
        if (!*slot)
            return badValue(key, text, QStringLiteral("expected a price"));
    }

    if (keys.contains(QStringLiteral("paymentMethod"))) {
        const QString method = keys.value(QStringLiteral("paymentMethod"));
        if (method.compare(QStringLiteral("PayPal"), Qt::CaseInsensitive) != 0)
            return badValue(QStringLiteral("paymentMethod"), method, QStringLiteral("expected PayPal"));
        c.payPalOnly = true;
    }

    // The names here must be lower case because the lookup lowers the request's text first:
    // "EndDate" finds "enddate".
    static const QHash<QString, SortOrder> sorts = {
        {QStringLiteral("startdate"), SortOrder::NewlyListed},
        {QStringLiteral("enddate"), SortOrder::EndingSoonest},
        {QStringLiteral("currentprice"), SortOrder::PriceLowest},
        {QStringLiteral("currentpricehighest"), SortOrder::PriceHighest},
        {QStringLiteral("bestmatch"), SortOrder::BestMatch},
    };
    const QString sort = keys.value(QStringLiteral("itemSort"), QStringLiteral("EndDate"));
    // Without this test an unknown name would quietly give the first sort order, as value returns
    // a default for a missing entry.
    if (!sorts.contains(sort.toLower()))
        return badValue(QStringLiteral("itemSort"), sort, QStringLiteral("unknown sort order"));
    c.sort = sorts.value(sort.toLower());

    // Two spellings of the fixed price type lead to the same filter, so requests with either one
    // work.
    static const QHash<QString, ItemTypeFilter> types = {
        {QStringLiteral("allitemtypes"), ItemTypeFilter::All},
        {QStringLiteral("auctionitemsonly"), ItemTypeFilter::AuctionsOnly},
        {QStringLiteral("fixedpriceditem"), ItemTypeFilter::FixedPriceOnly},
        {QStringLiteral("fixedpriceitem"), ItemTypeFilter::FixedPriceOnly},
    };
    const QString type = keys.value(QStringLiteral("itemType"), QStringLiteral("AllItemTypes"));
    if (!types.contains(type.toLower()))
        return badValue(QStringLiteral("itemType"), type, QStringLiteral("unknown listing type"));
    c.itemType = types.value(type.toLower());

    const QString category = keys.value(QStringLiteral("categoryID"));
    // A blank category leaves categoryId unset, which parseSearchRequest later reads as no
    // category to search in.
    if (!category.trimmed().isEmpty()) {
        const int id = category.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            return badValue(QStringLiteral("categoryID"), category, QStringLiteral("expected a category number"));
        c.categoryId = id;
    }
    return readFilters(keys, c.filters);
}

} // namespace

// The variant holds the criteria only when every check has passed. A caller must look at which of
// the two it holds before using it.
std::variant<SearchCriteria, ServiceError> parseSearchRequest(const QueryKeys& keys)
{
    // Tests presence alone; an empty value gets past this loop and is left to the checks below.
    for (const QString& key : {QStringLiteral("query"), QStringLiteral("maxEntries"), QStringLiteral("securityHash"),
                               QStringLiteral("securityKey")}) {
        if (!keys.contains(key))
            return ServiceError{error_codes::kMissingParameter, QStringLiteral("Missing parameter."),
                                QStringLiteral("The request has no \"%1\".").arg(key)};
    }
    // Some clients send the Base64 plus sign as a form-encoded blank.
    const QString query = QString(keys.value(QStringLiteral("query"))).replace(QLatin1Char(' '), QLatin1Char('+'));
    // Comes before the signature and the decoding, so neither has to work through an overlong
    // text.
    if (query.size() > kMaxQueryLength)
        return ServiceError{error_codes::kTooLarge, QStringLiteral("Request too large."),
                            QStringLiteral("The query is longer than %1 characters.").arg(kMaxQueryLength)};

    const QString key = keys.value(QStringLiteral("securityKey"));
    const QString pageSize = keys.value(QStringLiteral("maxEntries"));
    // The signature covers the query with its plus signs restored and the page size as the text
    // that was sent. Signing the converted or capped number instead would refuse a valid request
    // for 250 entries. Letter case in the hash does not matter.
    if (keys.value(QStringLiteral("securityHash")).compare(requestSignature(query, key, pageSize), Qt::CaseInsensitive)
        != 0)
        return ServiceError{
            error_codes::kBadSignature, QStringLiteral("Invalid security hash."),
            QStringLiteral("The security hash does not match the query, the security key and the page size.")};

    // With this option a character outside Base64 makes the decoding fail; by default it would be
    // skipped and the search would run on altered text.
    const auto decoded = QByteArray::fromBase64Encoding(query.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty query decodes without error to no bytes, so it needs a test of its own.
    if (!decoded || query.isEmpty())
        return ServiceError{error_codes::kBadQuery, QStringLiteral("Invalid query."),
                            QStringLiteral("The query is not valid Base64 text.")};

    SearchCriteria criteria;
    bool ok = false;
    criteria.maxEntries = pageSize.toInt(&ok);
    if (!ok || criteria.maxEntries < 1)
        return badValue(QStringLiteral("maxEntries"), pageSize, QStringLiteral("expected a whole number from 1"));
    // Too large a page is cut down, not refused: 250 becomes 100, while 0 was already an error
    // above. writeSearchAnswer counts its pages with the reduced number.
    criteria.maxEntries = std::min(criteria.maxEntries, kMaxEntriesPerPage);
    if (const auto error = readOptions(keys, criteria))
        return *error;

    criteria.keywordText = keywordText(*decoded);
    criteria.keywords = KeywordQuery::parse(criteria.keywordText);
    const auto& terms = criteria.keywords.terms();
    // Excluded words only narrow a result, so they do not count as something to search for. A
    // query made of nothing else needs a category, which readOptions must have read by now.
    const bool anyWanted = std::any_of(terms.begin(), terms.end(), [](const auto& t) { return !t.excluded; });
    if (!anyWanted && !criteria.categoryId)
        return ServiceError{error_codes::kBadQuery, QStringLiteral("Invalid query."),
                            QStringLiteral("A search needs at least one keyword or a category.")};
    return criteria;
}

} // namespace quorvel::service

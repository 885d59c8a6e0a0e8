#include "SearchRequest.h"

#include "Signature.h"
#include "Sites.h"

#include <QStringDecoder>
#include <cmath>

namespace quorvel::service {

QueryKeys decodeQueryKeys(const QByteArray& rawQuery)
{
    QueryKeys keys;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        keys.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return keys;
}

namespace {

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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

// A price as the user typed it: "12.50", "12,50" or "1,234.50".
std::optional<double> parsePrice(QString text)
{
    text = text.trimmed();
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

// Reads the optional keys; returns an error for a value it cannot use.
std::optional<ServiceError> readOptions(const QueryKeys& keys, SearchCriteria& c)
{
    const QString desc = keys.value(QStringLiteral("descriptionSearch"), QStringLiteral("False"));
    if (desc.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || desc == QStringLiteral("1"))
        c.searchDescription = true;
    else if (desc.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0 && desc != QStringLiteral("0"))
        return badValue(QStringLiteral("descriptionSearch"), desc, QStringLiteral("expected True or False"));

    const QString site = keys.value(QStringLiteral("siteID"), QStringLiteral("0"));
    bool ok = false;
    c.siteId = site.toInt(&ok);
    if (!ok || !siteById(c.siteId))
        return badValue(QStringLiteral("siteID"), site, QStringLiteral("no such site"));

    for (const auto& [key, slot] :
         {std::pair{QStringLiteral("priceMin"), &c.priceMin}, std::pair{QStringLiteral("priceMax"), &c.priceMax}}) {
        const QString text = keys.value(key);
        if (text.trimmed().isEmpty())
            continue;
        *slot = parsePrice(text);
        if (!*slot)
            return badValue(key, text, QStringLiteral("expected a price"));
    }

    if (keys.contains(QStringLiteral("paymentMethod"))) {
        const QString method = keys.value(QStringLiteral("paymentMethod"));
        if (method.compare(QStringLiteral("PayPal"), Qt::CaseInsensitive) != 0)
            return badValue(QStringLiteral("paymentMethod"), method, QStringLiteral("expected PayPal"));
        c.payPalOnly = true;
    }

    static const QHash<QString, SortOrder> sorts = {
        {QStringLiteral("startdate"), SortOrder::NewlyListed},
        {QStringLiteral("enddate"), SortOrder::EndingSoonest},
        {QStringLiteral("currentprice"), SortOrder::PriceLowest},
        {QStringLiteral("currentpricehighest"), SortOrder::PriceHighest},
        {QStringLiteral("bestmatch"), SortOrder::BestMatch},
    };
    const QString sort = keys.value(QStringLiteral("itemSort"), QStringLiteral("EndDate"));
    if (!sorts.contains(sort.toLower()))
        return badValue(QStringLiteral("itemSort"), sort, QStringLiteral("unknown sort order"));
    c.sort = sorts.value(sort.toLower());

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
    if (!category.trimmed().isEmpty()) {
        const int id = category.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            return badValue(QStringLiteral("categoryID"), category, QStringLiteral("expected a category number"));
        c.categoryId = id;
    }
    return std::nullopt;
}

} // namespace

std::variant<SearchCriteria, ServiceError> parseSearchRequest(const QueryKeys& keys)
{
    for (const QString& key : {QStringLiteral("query"), QStringLiteral("maxEntries"), QStringLiteral("securityHash"),
                               QStringLiteral("securityKey")}) {
        if (!keys.contains(key))
            return ServiceError{error_codes::kMissingParameter, QStringLiteral("Missing parameter."),
                                QStringLiteral("The request has no \"%1\".").arg(key)};
    }
    // Some clients send the Base64 plus sign as a form-encoded blank.
    const QString query = QString(keys.value(QStringLiteral("query"))).replace(QLatin1Char(' '), QLatin1Char('+'));
    if (query.size() > kMaxQueryLength)
        return ServiceError{error_codes::kTooLarge, QStringLiteral("Request too large."),
                            QStringLiteral("The query is longer than %1 characters.").arg(kMaxQueryLength)};

    const QString key = keys.value(QStringLiteral("securityKey"));
    const QString pageSize = keys.value(QStringLiteral("maxEntries"));
    if (keys.value(QStringLiteral("securityHash")).compare(requestSignature(query, key, pageSize), Qt::CaseInsensitive)
        != 0)
        return ServiceError{
            error_codes::kBadSignature, QStringLiteral("Invalid security hash."),
            QStringLiteral("The security hash does not match the query, the security key and the page size.")};

    const auto decoded = QByteArray::fromBase64Encoding(query.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || query.isEmpty())
        return ServiceError{error_codes::kBadQuery, QStringLiteral("Invalid query."),
                            QStringLiteral("The query is not valid Base64 text.")};

    SearchCriteria criteria;
    bool ok = false;
    criteria.maxEntries = pageSize.toInt(&ok);
    if (!ok || criteria.maxEntries < 1)
        return badValue(QStringLiteral("maxEntries"), pageSize, QStringLiteral("expected a whole number from 1"));
    criteria.maxEntries = std::min(criteria.maxEntries, kMaxEntriesPerPage);
    if (const auto error = readOptions(keys, criteria))
        return *error;

    criteria.keywordText = keywordText(*decoded);
    criteria.keywords = KeywordQuery::parse(criteria.keywordText);
    const auto& terms = criteria.keywords.terms();
    const bool anyWanted = std::any_of(terms.begin(), terms.end(), [](const auto& t) { return !t.excluded; });
    if (!anyWanted && !criteria.categoryId)
        return ServiceError{error_codes::kBadQuery, QStringLiteral("Invalid query."),
                            QStringLiteral("A search needs at least one keyword or a category.")};
    return criteria;
}

} // namespace quorvel::service

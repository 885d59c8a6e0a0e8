/*
 * Turns a stored alert and its keywords into the address of one search request. buildSearchRequest
 * reads the alert's row, decorates and encodes the keywords, then appends the keys in a fixed
 * order, with the filter keys last. The query value, nonce and page size appear both in the
 * address and in the signature, so both must take them from the same CheckRequest fields. A
 * request with neither keywords nor category is still built in full and only marked as refused,
 * which the caller has to heed.
 */
#include "checking/SearchRequest.h"

#include "alerts/AlertRecord.h"
#include "checking/Blanks.h"
#include "checking/Misspellings.h"
#include "net/Endpoints.h"
#include "storage/SqlQuery.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>
#include <array>
#include <utility>

namespace quorvel {

namespace {

// The bound is exclusive: nonces run from 0 to 2998999.
constexpr quint32 kNonceLimit = 2999000;
const QString kKeywordPrefix = QStringLiteral("\"wholesale lot\" ");
const QString kKeywordSuffix = QStringLiteral(" -list");
const QString kUnitedStatesSite = QStringLiteral("0");
const QString kNoCategory = QStringLiteral("-1");

QString base64Of(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Needed even for Base64 text, whose "+", "/" and "=" have meanings of their own in an address;
// they become %2B, %2F and %3D.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Only the value is encoded, so the name must already be fit for an address. The leading "&" means
// a first pair has to stand before it.
QString key(const char* name, const QString& value)
{
    return QLatin1Char('&') + QLatin1String(name) + QLatin1Char('=') + encoded(value);
}

} // namespace

qint64 timeWindowSeconds(const QString& timeWindowText)
{
    bool ok = false;
    const qint32 code = timeWindowText.toInt(&ok);
    // Text that is not a number becomes -1, which lies outside the known codes and so gets the
    // same window as they do.
    return timeWindowSeconds(ok ? code : -1);
}

QString siteIdOf(const QString& country)
{
    static const std::array<std::pair<const char*, const char*>, 12> kSites = {{
        {"Australia", "15"},
        {"Belgium", "123"},
        {"Canada", "2"},
        {"eBay Motors", "100"},
        {"France", "71"},
        {"Hong Kong", "201"},
        {"India", "203"},
        {"Italy", "101"},
        {"Singapore", "216"},
        {"Spain", "186"},
        {"United Kingdom", "3"},
        {"United States", "0"},
    }};
    for (const auto& [name, site] : kSites) {
        if (country == QLatin1String(name))
            return QString::fromLatin1(site);
    }
    return {};
}

QString sha1Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The parts are joined without separators. For query value "YQ==", nonce "5" and page size 100,
// the inner hash is taken of "YQ==5100" and the outer one of "5" followed by the 40 digits of the
// inner.
QString searchSignature(const QString& queryValue, const QString& nonce, int pageSize)
{
    const QString inner = sha1Hex(queryValue + nonce + QString::number(pageSize));
    return sha1Hex(nonce + inner);
}

QString decoratedKeywords(const QString& keywords)
{
    // " red shoe " becomes "wholesale lot" red shoe -list, with the quotation marks kept as part
    // of the search text.
    return kKeywordPrefix + trimmedBlanks(keywords) + kKeywordSuffix;
}

QString filterKeys(const AlertFilters& f)
{
    // This decides for all filters: while readsDetails is false, none is sent, not even one that
    // is set.
    if (!f.readsDetails())
        return {};
    QString keys = key("itemDetails", QStringLiteral("True"));
    // Lists travel as one value joined by "|", which is encoded with the rest: sellers ann and bob
    // give sellers=ann%7Cbob.
    if (!f.sellers.isEmpty())
        keys += key("sellers", f.sellers.join(QLatin1Char('|')));
    if (!f.excludedSellers.isEmpty())
        keys += key("excludeSellers", f.excludedSellers.join(QLatin1Char('|')));
    if (f.minFeedbackScore > 0)
        keys += key("minFeedbackScore", QString::number(f.minFeedbackScore));
    // Tested for presence, not size, so a set value of 0 is sent too. One decimal is always
    // written: 99 goes out as 99.0.
    if (f.minPositivePercent)
        keys += key("minPositivePercent", QString::number(*f.minPositivePercent, 'f', 1));
    if (!f.itemCountry.isEmpty())
        keys += key("itemLocationCountry", f.itemCountry);
    if (f.pickup) {
        keys += key("pickupCountry", f.pickup->country) + key("pickupPostalCode", f.pickup->postalCode)
                + key("pickupRadius", QString::number(f.pickup->radius))
                + key("pickupRadiusUnit", f.pickup->kilometres ? QStringLiteral("km") : QStringLiteral("mi"));
    }
    if (!f.conditionIds.isEmpty()) {
        QStringList ids;
        for (const int id : f.conditionIds)
            ids << QString::number(id);
        keys += key("conditionIds", ids.join(QLatin1Char('|')));
    }
    if (f.freeShippingOnly)
        keys += key("freeShipping", QStringLiteral("True"));
    if (!f.shipsToCountry.isEmpty())
        keys += key("deliveryCountry", f.shipsToCountry);
    return keys;
}

CheckRequest buildSearchRequest(qint32 alertId, const QString& keywords)
{
    CheckRequest request;
    request.nonce = QString::number(QRandomGenerator::global()->bounded(kNonceLimit));

    // A missing row reads as empty texts and cleared flags.
    SqlQuery row;
    sqlSelect(row, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {alertId});
    const bool found = !row.eof();
    const AlertRecord alert = found ? alertFromRow(row) : AlertRecord{};
    request.timeWindow = timeWindowSeconds(found ? row.text(QStringLiteral("startedwithin")) : QString());
    request.buyItNow = found && alert.searchType == kBuyItNow;
    request.audio = alert.playSound;

    const QString decorated = decoratedKeywords(keywords);
    // Misspellings are worked out on the decorated text, and Base64 comes last. The result is
    // stored because the signature below must hash exactly the value that is sent.
    request.queryValue = base64Of(alert.includeMisspellings ? misspellingQuery(decorated) : decorated);
    const QString site = alert.site.isEmpty() ? kUnitedStatesSite : siteIdOf(alert.site);
    // A category goes out only with the United States site, whether chosen by name or taken as the
    // default for an alert without a site. An empty id or "-1" counts as no category.
    if (alert.useCategory && site == kUnitedStatesSite && !alert.categoryId.isEmpty()
        && alert.categoryId != kNoCategory)
        request.category = alert.categoryId;
    // Tests the keywords as given, since the decorated text is never empty. It must follow the
    // category choice: a category that was dropped above does not save a request without keywords.
    request.refused = trimmedBlanks(keywords).isEmpty() && request.category.isEmpty();

    // The first pair is written by hand because key() would put an "&" before it.
    QString query = QStringLiteral("query=") + encoded(request.queryValue);
    query += key("descriptionSearch", alert.searchDescriptions ? QStringLiteral("True") : QStringLiteral("False"));
    query += key("siteID", site);
    query += key("maxEntries", QString::number(request.pageSize));
    if (alert.paypalOnly)
        query += key("paymentMethod", QStringLiteral("PayPal"));
    if (!alert.minPrice.isEmpty())
        query += key("priceMin", alert.minPrice);
    if (!alert.maxPrice.isEmpty())
        query += key("priceMax", alert.maxPrice);
    if (request.buyItNow)
        query += key("itemSort", QStringLiteral("StartDate")) + key("itemType", QStringLiteral("FixedPricedItem"));
    else
        query += key("itemSort", QStringLiteral("EndDate")) + key("itemType", QStringLiteral("AllItemTypes"));
    query += key("securityHash", searchSignature(request.queryValue, request.nonce, request.pageSize));
    query += key("securityKey", request.nonce);
    if (!request.category.isEmpty())
        query += key("categoryID", request.category);
    request.filters = found ? loadAlertFilters(alertId) : AlertFilters{};
    query += filterKeys(request.filters);

    request.url = endpoints::httpAddress(endpoints::serviceHost(), endpoints::kSearchPath + QLatin1Char('?') + query);
    return request;
}

} // namespace quorvel

/*
 * Turns the JSON of a marketplace's search, error and category-tree answers into the program's own
 * types, keeping no state between calls. The readers of raw bytes start with objectOf, and small
 * helpers then cap, trim or drop single values so that a bad field costs little more than itself.
 * For a search, readBrowsePage builds listings through readItem, which settles price, currency and
 * times before readDetails adds the rest. Warnings are only collected there: a caller that must
 * not serve a widened search has to hand them to refusalOfWarnings itself. The tree reader
 * flattens nested categories into a list.
 */
#include "BrowseAnswer.h"

#include "Sites.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace quorvel::service {

namespace {

// An empty body, broken JSON and a bare array all end here as nothing, so callers can tell an
// unreadable answer from an object that merely lacks fields.
std::optional<QJsonObject> objectOf(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The whole part of a number from outside, within 0 and `max`; what is no
// number, or not above 0, counts as 0. Converting a double beyond qint64's
// range would be undefined, so the limit is applied first.
qint64 clampedWhole(const QJsonValue& value, qint64 max)
{
    const double number = value.toDouble();
    if (!(number > 0))
        return 0;
    return number >= double(max) ? max : qint64(number);
}

std::optional<qint64> timeOf(const QJsonValue& value)
{
    // toString() is empty for a value that is no text, which then fails to parse. The year limits
    // also keep millisecond sums made from the result far from overflow.
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid() || time.date().year() < kEarliestYear || time.date().year() > kLatestYear)
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

// A money object {"value": "12.50", "currency": "USD"}.
std::optional<double> amountOf(const QJsonValue& money, QString* currency)
{
    const QJsonObject object = money.toObject();
    const QJsonValue amount = object.value(QStringLiteral("value"));
    bool ok = amount.isDouble();
    const double value = ok ? amount.toDouble() : amount.toString().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    const QString code = object.value(QStringLiteral("currency")).toString();
    // The currency is written only once the amount has passed, so a missing or refused amount
    // leaves the caller's currency as it was.
    if (!code.isEmpty() && currency)
        *currency = code.left(3);
    return std::min(value, kMaxAmount);
}

// Only web addresses are passed on. The program puts "http://" before the
// picture address it stores, so the picture is given in that form.
QString webAddress(const QString& text, bool plainHttp)
{
    // Strict parsing refuses malformed text rather than repairing it. An empty result is how
    // callers learn that there is no usable address.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    if (plainHttp)
        url.setScheme(QStringLiteral("http"));
    return url.toString(QUrl::FullyEncoded);
}

QString placeOf(const QJsonObject& location)
{
    QStringList parts;
    for (const char* key : {"city", "stateOrProvince", "country"}) {
        // Empty parts are dropped, so a location with only a city and a country gives "Leeds, GB"
        // without a stray comma.
        const QString part = location.value(QLatin1String(key)).toString().simplified();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// The part of the request a warning's code stands for, when the warning
// names none itself.
QString subjectOfCode(int errorId)
{
    switch (errorId) {
    case 12003:
        return QStringLiteral("sellers");
    case 12008:
        return QStringLiteral("sort");
    case 12009:
        return QStringLiteral("category_ids");
    case 12010:
        return QStringLiteral("pickup");
    case 12011:
        return QStringLiteral("deliveryCountry");
    case 12012:
        return QStringLiteral("price");
    case 12016:
        return QStringLiteral("fieldgroups");
    // A code without an entry, 12002 among them, gives no subject, which settingOf later words as
    // "search".
    default:
        return {};
    }
}

BrowseWarning readWarning(const QJsonObject& entry)
{
    BrowseWarning warning;
    warning.errorId = entry.value(QStringLiteral("errorId")).toInt();
    warning.message = entry.value(QStringLiteral("message")).toString().simplified().left(300);
    // A filter's name wins wherever it stands in the list: with a parameter "fieldName" followed
    // by "filterName" = "price", the subject is first "fieldName" and ends as "price". Without
    // one, the first named parameter is kept.
    for (const QJsonValue& value : entry.value(QStringLiteral("parameters")).toArray()) {
        const QJsonObject parameter = value.toObject();
        const QString name = parameter.value(QStringLiteral("name")).toString().simplified().left(60);
        const QString given = parameter.value(QStringLiteral("value")).toString().simplified().left(60);
        // "filterName" carries the filter's name; other parameters name the
        // input themselves.
        if (name == QLatin1String("filterName") && !given.isEmpty()) {
            warning.subject = given;
            break;
        }
        if (warning.subject.isEmpty())
            warning.subject = name;
    }
    if (warning.subject.isEmpty())
        warning.subject = subjectOfCode(warning.errorId);
    return warning;
}

// The alert setting the user knows behind a part of the request.
QString settingOf(const QString& subject)
{
    if (subject == QLatin1String("price") || subject == QLatin1String("priceCurrency"))
        return QStringLiteral("price range");
    if (subject == QLatin1String("buyingOptions"))
        return QStringLiteral("listing type");
    if (subject == QLatin1String("searchInDescription"))
        return QStringLiteral("description search");
    if (subject == QLatin1String("sort"))
        return QStringLiteral("sort order");
    if (subject == QLatin1String("category_ids"))
        return QStringLiteral("category");
    if (subject == QLatin1String("fieldgroups"))
        return QStringLiteral("item details");
    if (subject == QLatin1String("sellers") || subject == QLatin1String("excludeSellers"))
        return QStringLiteral("seller list");
    if (subject == QLatin1String("itemLocationCountry"))
        return QStringLiteral("item location");
    if (subject.startsWith(QLatin1String("pickup")) || subject == QLatin1String("deliveryOptions"))
        return QStringLiteral("local pickup area");
    if (subject == QLatin1String("conditionIds"))
        return QStringLiteral("condition");
    if (subject == QLatin1String("maxDeliveryCost"))
        return QStringLiteral("free shipping");
    if (subject == QLatin1String("deliveryCountry"))
        return QStringLiteral("ships-to country");
    // A subject with no entry above goes into the user's message as it came; readWarning has
    // already cut it to 60 characters.
    return subject.isEmpty() ? QStringLiteral("search") : subject;
}

// A number the API may send as a JSON number or as text ("99.5").
std::optional<double> numberOf(const QJsonValue& value)
{
    bool ok = value.isDouble();
    const double number = ok ? value.toDouble() : value.toString().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Outside text of a short field, without control characters and capped.
QString shortText(const QJsonValue& value, qsizetype cap)
{
    // simplified() has to come first: it turns tabs and line breaks into single blanks, while
    // removing control characters first would join the words around them.
    QString text = value.toString().simplified();
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text.left(cap);
}

// Seller, place, condition, shipping and the first listing's date.
void readDetails(const QJsonObject& item, const QString& currency, Listing& l)
{
    ListingDetails& d = l.details;
    const QJsonObject seller = item.value(QStringLiteral("seller")).toObject();
    d.seller = shortText(seller.value(QStringLiteral("username")), 64);
    d.sellerUserId = shortText(seller.value(QStringLiteral("userId")), 64);
    // The score is clamped while still a double, since casting one beyond int's range is
    // undefined. A missing score leaves the field at its default.
    if (const std::optional<double> score = numberOf(seller.value(QStringLiteral("feedbackScore"))))
        d.feedbackScore = int(std::clamp(*score, -1e7, 1e8));
    if (const std::optional<double> percent = numberOf(seller.value(QStringLiteral("feedbackPercentage"))))
        d.positivePercent = std::clamp(*percent, 0.0, 100.0);

    const QJsonObject location = item.value(QStringLiteral("itemLocation")).toObject();
    const QString country = shortText(location.value(QStringLiteral("country")), 2).toUpper();
    if (country.size() == 2 && country.at(0).isLetter() && country.at(1).isLetter())
        d.country = country;
    d.postalCode = shortText(location.value(QStringLiteral("postalCode")), 16);
    const QJsonObject distance = item.value(QStringLiteral("distanceFromPickupLocation")).toObject();
    // A distance without a unit, or with one other than "km" in upper or lower case, is read as
    // miles.
    if (const std::optional<double> value = numberOf(distance.value(QStringLiteral("value")))) {
        d.distance = std::clamp(*value, 0.0, 1e5);
        d.distanceUnit = distance.value(QStringLiteral("unitOfMeasure"))
                                     .toString()
                                     .compare(QStringLiteral("km"), Qt::CaseInsensitive)
                                 == 0
                             ? DistanceUnit::Kilometres
                             : DistanceUnit::Miles;
        // Only lots offered for pickup have a distance from the pickup place.
        d.localPickup = true;
    }

    bool ok = false;
    // The id is read as text; a JSON number gives an empty string here and leaves the condition id
    // unset.
    const int conditionId = item.value(QStringLiteral("conditionId")).toString().toInt(&ok);
    if (ok && conditionId > 0 && conditionId < 100000)
        d.conditionId = conditionId;
    d.conditionName = shortText(item.value(QStringLiteral("condition")), 80);

    // Only the first shipping option is read. at(0) on an empty array gives an undefined value and
    // so an empty object, which leaves cost and type at their defaults.
    const QJsonObject shipping = item.value(QStringLiteral("shippingOptions")).toArray().at(0).toObject();
    // A local copy takes whatever currency the cost states; the listing keeps the one settled from
    // its price.
    QString shippingCurrency = currency;
    if (const std::optional<double> cost = amountOf(shipping.value(QStringLiteral("shippingCost")), &shippingCurrency))
        d.shippingCost = *cost;
    const QString costType = shipping.value(QStringLiteral("shippingCostType")).toString();
    // A stated cost of 0 outranks the type text: "CALCULATED" with cost 0 is Free, while
    // "CALCULATED" with 4.50 is Calculated and still keeps its cost.
    if (d.shippingCost && *d.shippingCost == 0.0)
        d.shippingType = ShippingType::Free;
    else if (costType == QLatin1String("CALCULATED"))
        d.shippingType = ShippingType::Calculated;
    else if (d.shippingCost)
        d.shippingType = ShippingType::Flat;

    // "Retained if an item is relisted": the first listing's date.
    if (const std::optional<qint64> origin = timeOf(item.value(QStringLiteral("itemOriginDate"))))
        d.originMs = *origin;
}

std::optional<Listing> readItem(const QJsonObject& item, int siteId, const QString& siteCurrency, qint64 nowMs,
                                const FirstSeen& firstSeen)
{
    Listing l;
    l.itemId = legacyItemId(item.value(QStringLiteral("legacyItemId")).toString(),
                            item.value(QStringLiteral("itemId")).toString());
    if (l.itemId <= 0)
        return std::nullopt;
    l.siteId = siteId;
    l.title = item.value(QStringLiteral("title")).toString();
    // A fallback only: the amounts read below overwrite it when they state a currency. The bid is
    // read after the price, so its currency wins if both do.
    l.currency = siteCurrency;
    l.pageAddress = webAddress(item.value(QStringLiteral("itemWebUrl")).toString(), false);
    QString picture = item.value(QStringLiteral("image")).toObject().value(QStringLiteral("imageUrl")).toString();
    // The thumbnail stands in only when the main image has no address text; a main address that
    // webAddress refuses leaves the listing without a picture.
    if (picture.isEmpty())
        picture = item.value(QStringLiteral("thumbnailImages"))
                      .toArray()
                      .at(0)
                      .toObject()
                      .value(QStringLiteral("imageUrl"))
                      .toString();
    l.pictureAddress = webAddress(picture, true);
    l.hasPicture = !l.pictureAddress.isEmpty();
    l.location = placeOf(item.value(QStringLiteral("itemLocation")).toObject());
    const QJsonArray categories = item.value(QStringLiteral("categories")).toArray();
    l.categoryId = categories.at(0).toObject().value(QStringLiteral("categoryId")).toString().toInt();

    QStringList options;
    for (const QJsonValue& option : item.value(QStringLiteral("buyingOptions")).toArray())
        options << option.toString();
    const bool auction = options.contains(QStringLiteral("AUCTION"));
    const bool buyItNow = options.contains(QStringLiteral("FIXED_PRICE"));
    // Without "AUCTION" the lot is fixed price, even when the options are empty or name something
    // else.
    l.format = !auction ? ListingFormat::FixedPrice
                        : (buyItNow ? ListingFormat::AuctionWithBuyItNow : ListingFormat::Auction);

    ListingState state;
    const std::optional<double> price = amountOf(item.value(QStringLiteral("price")), &l.currency);
    const std::optional<double> bid = amountOf(item.value(QStringLiteral("currentBidPrice")), &l.currency);
    // An auction shows its bid: bid 5.00 and price 20.00 give a current price of 5.00 and, with
    // "FIXED_PRICE" present, a buy-it-now price of 20.00. Otherwise the price comes first, then
    // the bid, then 0.
    state.currentPrice = auction && bid ? *bid : price.value_or(bid.value_or(0));
    state.bidCount = int(clampedWhole(item.value(QStringLiteral("bidCount")), kMaxBidCount));
    if (buyItNow && price)
        state.buyItNowPrice = *price;
    l.reportedState = state;
    l.startPrice = state.currentPrice;

    const std::optional<qint64> created = timeOf(item.value(QStringLiteral("itemCreationDate")));
    // firstSeen is called only when there is no usable creation date, and must then hold a
    // function; its result anchors the renewal dates below.
    l.startMs = created ? *created : firstSeen(l.itemId);
    if (const std::optional<qint64> end = timeOf(item.value(QStringLiteral("itemEndDate")))) {
        l.endMs = *end;
    } else {
        // Renews every 30 days: its end is the next renewal after now.
        const qint64 periods = std::max<qint64>(0, (nowMs - l.startMs) / kRenewalMs) + 1;
        // Started 65 days ago, 65 / 30 gives 2 and the added 1 makes 3 periods, so the end is day
        // 90, 25 days ahead. On an exact renewal day the added 1 moves on to the next one, and a
        // start in the future gets one period. An auction without an end date is treated the same
        // way.
        l.endMs = l.startMs + periods * kRenewalMs;
    }
    l.description = item.value(QStringLiteral("shortDescription")).toString();
    readDetails(item, l.currency, l);
    // Runs last, when title, description and details are filled in.
    indexWords(l);
    return l;
}

} // namespace

qint64 legacyItemId(const QString& legacyItemId, const QString& itemId)
{
    bool ok = false;
    // A failed conversion clears ok, so empty text, letters or a number too large for 64 bits
    // moves on to the item id.
    qint64 id = legacyItemId.toLongLong(&ok);
    if (ok && id > 0)
        return id;
    const QStringList parts = itemId.split(QLatin1Char('|'));
    // For "v1|123456|0" the middle part gives 123456; an id without a bar has one part and gives
    // 0.
    if (parts.size() >= 2) {
        id = parts.at(1).toLongLong(&ok);
        if (ok && id > 0)
            return id;
    }
    return 0;
}

std::variant<BrowsePage, ServiceError> readBrowsePage(const QByteArray& json, int siteId, qint64 nowMs,
                                                      const FirstSeen& firstSeen)
{
    const std::optional<QJsonObject> answer = objectOf(json);
    if (!answer)
        return ServiceError{browse_codes::kUnreadable, QStringLiteral("Marketplace answer unreadable."),
                            QStringLiteral("The marketplace's answer could not be read.")};
    const SiteInfo* site = siteById(siteId);
    // An unknown site is not an error: its listings start from US dollars unless their amounts
    // name a currency.
    const QString currency = site ? site->currency : QStringLiteral("USD");
    BrowsePage page;
    // The marketplace's own count, not the number of items kept below; skipped items do not lower
    // it.
    page.total = clampedWhole(answer->value(QStringLiteral("total")), kMaxBrowseTotal);
    for (const QJsonValue& value : answer->value(QStringLiteral("itemSummaries")).toArray()) {
        if (std::optional<Listing> listing = readItem(value.toObject(), siteId, currency, nowMs, firstSeen))
            page.items.push_back(std::move(*listing));
    }
    const QJsonArray warnings = answer->value(QStringLiteral("warnings")).toArray();
    // A request holds a handful of parts; more warnings than that say nothing new.
    constexpr qsizetype kWarningsRead = 20;
    // An entry that is no object becomes an empty one, which reads as a warning with errorId 0 and
    // does not stop the search.
    for (qsizetype i = 0; i < std::min(warnings.size(), kWarningsRead); ++i)
        page.warnings.append(readWarning(warnings.at(i).toObject()));
    return page;
}

bool warningChangesTheSearch(int errorId)
{
    switch (errorId) {
    case 12002:
    case 12003:
    case 12008:
    case 12009:
    case 12010:
    case 12011:
    case 12012:
    case 12016:
        return true;
    // Another code, or 0 for a warning without one, lets the page stand. A code added above also
    // needs an entry in subjectOfCode, or a warning that names nothing is reported only as
    // "search".
    default:
        return false;
    }
}

std::optional<ServiceError> refusalOfWarnings(const QList<BrowseWarning>& warnings)
{
    // One such warning is enough to stop the search, so later ones are not reported. The single
    // arg() call fills both %1 marks with the same setting name.
    for (const BrowseWarning& warning : warnings) {
        if (!warningChangesTheSearch(warning.errorId))
            continue;
        // The marketplace's own words are for the log: they speak to developers.
        return ServiceError{QString::number(warning.errorId), QStringLiteral("Marketplace ignored a setting."),
                            QStringLiteral("The marketplace did not apply this alert's %1, so its results would "
                                           "not be limited as the alert asks; the search was stopped instead. "
                                           "Check the alert's %1.")
                                .arg(settingOf(warning.subject))};
    }
    return std::nullopt;
}

qint64 tokenLifetimeMs(const QJsonValue& expiresIn)
{
    // Seconds are capped before the step to milliseconds, so the product cannot overflow: 7200
    // gives 7200000, and 100000 is first cut to 86400.
    return clampedWhole(expiresIn, kMaxTokenLifetimeMs / 1000) * 1000;
}

bool isSendableToken(const QString& token)
{
    // The empty check is needed because all_of is true for an empty range. A line break let
    // through would end the header line the token is put into.
    return !token.isEmpty()
           && std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

ServiceError browseErrorOf(int httpStatus, const QByteArray& body)
{
    // Starts as a complete answer, so a body that is not JSON or has no "errors" entry still gives
    // a usable error; the steps below replace only what they have a value for.
    ServiceError error{browse_codes::kStatusOnly, QStringLiteral("The marketplace refused the search."),
                       QStringLiteral("The marketplace answered with status %1.").arg(httpStatus)};
    const std::optional<QJsonObject> answer = objectOf(body);
    if (!answer)
        return error;
    const QJsonObject first = answer->value(QStringLiteral("errors")).toArray().at(0).toObject();
    const QString message = first.value(QStringLiteral("message")).toString().simplified().left(300);
    const QString longMessage = first.value(QStringLiteral("longMessage")).toString().simplified().left(1000);
    if (!message.isEmpty())
        error.shortMessage = message;
    // Either text can fill the long message: with only "Bad filter" and status 400 it becomes "Bad
    // filter (status 400)".
    if (!longMessage.isEmpty() || !message.isEmpty())
        error.longMessage = (longMessage.isEmpty() ? message : longMessage)
                            + QStringLiteral(" (status %1)").arg(httpStatus);
    const int id = first.value(QStringLiteral("errorId")).toInt();
    // Without a positive id the code stays at kStatusOnly.
    if (id > 0)
        error.errorCode = QString::number(id);
    return error;
}

std::optional<TreeVersion> readTreeVersion(const QByteArray& json)
{
    const std::optional<QJsonObject> answer = objectOf(json);
    if (!answer)
        return std::nullopt;
    TreeVersion version{answer->value(QStringLiteral("categoryTreeId")).toString(),
                        answer->value(QStringLiteral("categoryTreeVersion")).toString()};
    // An id with a slash in it is refused like an empty one, while an empty version is let through
    // to the caller.
    if (version.treeId.isEmpty() || version.treeId.contains(QLatin1Char('/')))
        return std::nullopt;
    return version;
}

std::optional<CategoryTree> readCategoryTree(const QByteArray& json, QString* version)
{
    // version must not be null. It is left alone when the answer is unreadable but already written
    // when the tree turns out empty, so it counts only together with a returned tree.
    const std::optional<QJsonObject> answer = objectOf(json);
    if (!answer)
        return std::nullopt;
    *version = answer->value(QStringLiteral("categoryTreeVersion")).toString();
    struct Pending
    {
        QJsonObject node;
        int parentId;
        int level;
    };
    QList<Category> categories;
    // An explicit stack instead of recursion keeps the depth of an outside answer off the call
    // stack. takeLast() visits the last sibling first, but a parent is still listed before its
    // children.
    QList<Pending> stack;
    // The root holds the top level; it is no category of its own.
    for (const QJsonValue& child : answer->value(QStringLiteral("rootCategoryNode"))
                                       .toObject()
                                       .value(QStringLiteral("childCategoryTreeNodes"))
                                       .toArray())
        stack.append({child.toObject(), 0, 1});
    while (!stack.isEmpty()) {
        const Pending pending = stack.takeLast();
        const QJsonObject category = pending.node.value(QStringLiteral("category")).toObject();
        bool ok = false;
        const int id = category.value(QStringLiteral("categoryId")).toString().toInt(&ok);
        // Skipping here drops the whole branch, since the children are pushed only further down.
        if (!ok || id <= 0)
            continue;
        const QJsonArray children = pending.node.value(QStringLiteral("childCategoryTreeNodes")).toArray();
        Category c;
        c.id = id;
        // A top category 100 with a child 200 gives 100 with parent 100 at level 1, and 200 with
        // parent 100 at level 2. The 0 pushed with the top level is therefore not used.
        c.parentId = pending.level == 1 ? id : pending.parentId;
        c.level = pending.level;
        c.name = category.value(QStringLiteral("categoryName")).toString();
        // The flag counts when it is a JSON boolean; otherwise a node without children is taken as
        // a leaf.
        c.leaf = pending.node.value(QStringLiteral("leafCategoryTreeNode")).toBool(children.isEmpty());
        categories.append(c);
        for (const QJsonValue& child : children)
            stack.append({child.toObject(), id, pending.level + 1});
    }
    // An answer with no readable category counts as a failed read, not as an empty tree.
    if (categories.isEmpty())
        return std::nullopt;
    return CategoryTree(categories);
}

} // namespace quorvel::service

/*
 * Builds the XML text of a search response, either a list of listings or an error. Both writers at
 * the end open the root through the same helper, put their own elements in, close what is open and
 * return the bytes. A listing passes through writeItem, which takes its prices and bids as they
 * stand at nowMs and adds the longer seller and shipping part when the search wants it. Child
 * order under the root matters to readers, so the order of the write calls is part of the format.
 * Text from listings and errors goes through xmlSafe before it is written.
 */
#include "SearchAnswer.h"

#include <QDateTime>
#include <QXmlStreamWriter>
#include <algorithm>

namespace quorvel::service {

namespace {

const QString kRootName = QStringLiteral("SearchItemsResponse");

// Two decimals with a dot whatever the system locale, so 12.5 becomes "12.50".
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// "P2DT3H4M5S", the time a listing has left.
QString timeLeft(qint64 ms)
{
    // A listing already past its end gives zero, not negative parts. Milliseconds are dropped:
    // 183845999 ms is 183845 s, which splits into 2 days, 11045 s / 3600 = 3 hours, 245 s / 60 = 4
    // minutes and 5 seconds.
    qint64 s = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("P%1DT%2H%3M%4S").arg(s / 86400).arg(s % 86400 / 3600).arg(s % 3600 / 60).arg(s % 60);
}

// Written without indentation: a reader that counts text nodes among the
// root's children still finds Timestamp first and the results fifth.
void startAnswer(QXmlStreamWriter& xml, qint64 nowMs, bool success)
{
    xml.writeStartDocument();
    // The root stays open on return, and the caller must close it after adding its own elements.
    xml.writeStartElement(kRootName);
    xml.writeTextElement(QStringLiteral("Timestamp"), serviceTime(nowMs));
    xml.writeTextElement(QStringLiteral("Ack"), success ? QStringLiteral("Success") : QStringLiteral("Failure"));
}

void writeVersionInfo(QXmlStreamWriter& xml)
{
    xml.writeTextElement(QStringLiteral("Build"), QStringLiteral("quorvel-service"));
    xml.writeTextElement(QStringLiteral("Version"), QStringLiteral(QUORVEL_VERSION));
}

void writePrice(QXmlStreamWriter& xml, const QString& name, double value, const QString& currency)
{
    // The attribute has to come between the start of the element and its text; the stream writer
    // cannot add it later.
    xml.writeStartElement(name);
    xml.writeAttribute(QStringLiteral("currencyID"), xmlSafe(currency));
    xml.writeCharacters(money(value));
    xml.writeEndElement();
}

// Unknown gives an empty text, which writeDetails turns into no ShippingType element at all.
QString shippingTypeText(ShippingType type)
{
    switch (type) {
    case ShippingType::Free:
        return QStringLiteral("Free");
    case ShippingType::Flat:
        return QStringLiteral("Flat");
    case ShippingType::Calculated:
        return QStringLiteral("Calculated");
    case ShippingType::PickupOnly:
        return QStringLiteral("LocalPickup");
    case ShippingType::Unknown:
        break;
    }
    return {};
}

// Seller, place, condition and shipping, for a search that asks for them.
void writeDetails(QXmlStreamWriter& xml, const Listing& l, const SearchCriteria& criteria)
{
    const ListingDetails& d = l.details;
    // Leaves the element out when the text is empty, so a reader can tell a missing detail from a
    // given one.
    const auto optional = [&xml](const char* name, const QString& text) {
        if (!text.isEmpty())
            xml.writeTextElement(QLatin1String(name), xmlSafe(text));
    };
    optional("SellerUserID", d.seller);
    if (d.feedbackScore)
        xml.writeTextElement(QStringLiteral("SellerFeedbackScore"), QString::number(*d.feedbackScore));
    if (d.positivePercent)
        xml.writeTextElement(QStringLiteral("SellerPositivePercent"), QString::number(*d.positivePercent, 'f', 1));
    optional("Country", d.country);
    optional("PostalCode", d.postalCode);
    std::optional<double> distance = d.distance;
    // A distance the listing already carries wins; one is worked out only when the search names a
    // pickup area.
    if (!distance && criteria.filters.pickup)
        distance = pickupDistance(d, *criteria.filters.pickup);
    if (distance) {
        const bool km = criteria.filters.pickup ? criteria.filters.pickup->unit == DistanceUnit::Kilometres
                                                : d.distanceUnit == DistanceUnit::Kilometres;
        xml.writeStartElement(QStringLiteral("Distance"));
        xml.writeAttribute(QStringLiteral("unit"), km ? QStringLiteral("km") : QStringLiteral("mi"));
        xml.writeCharacters(QString::number(*distance, 'f', 1));
        xml.writeEndElement();
    }
    xml.writeTextElement(QStringLiteral("LocalPickup"),
                         d.localPickup ? QStringLiteral("true") : QStringLiteral("false"));
    if (d.conditionId > 0)
        xml.writeTextElement(QStringLiteral("ConditionID"), QString::number(d.conditionId));
    optional("ConditionDisplayName", d.conditionName);
    // Three states: true and false are both written, while an unset value writes nothing because
    // the answer is not known.
    if (d.returnsAccepted)
        xml.writeTextElement(QStringLiteral("ReturnsAccepted"),
                             *d.returnsAccepted ? QStringLiteral("true") : QStringLiteral("false"));
    optional("ShippingType", shippingTypeText(d.shippingType));
    if (d.shippingCost)
        writePrice(xml, QStringLiteral("ShippingCost"), *d.shippingCost, l.currency);
    // Worldwide replaces the list of places; otherwise the places stand in one element separated
    // by blanks, and an empty list writes none.
    if (d.shipsWorldwide)
        xml.writeTextElement(QStringLiteral("ShipsTo"), QStringLiteral("Worldwide"));
    else
        optional("ShipsTo", d.shipsTo.join(QLatin1Char(' ')));
    if (d.originMs > 0)
        xml.writeTextElement(QStringLiteral("OriginTime"), serviceTime(d.originMs));
}

void writeItem(QXmlStreamWriter& xml, const Listing& l, qint64 nowMs, const QString& baseUrl, const CategoryTree& tree,
               const SearchCriteria& criteria)
{
    // Taken once, so the bid count and both prices below describe the same moment.
    const ListingState state = stateAt(l, nowMs);
    xml.writeStartElement(QStringLiteral("Item"));
    xml.writeTextElement(QStringLiteral("ItemID"), QString::number(l.itemId));
    xml.writeTextElement(QStringLiteral("EndTime"), serviceTime(l.endMs));
    xml.writeTextElement(QStringLiteral("StartTime"), serviceTime(l.startMs));
    xml.writeTextElement(QStringLiteral("ViewItemURLForNaturalSearch"),
                         l.pageAddress.isEmpty() ? itemPageUrl(baseUrl, l.itemId) : xmlSafe(l.pageAddress));
    xml.writeTextElement(QStringLiteral("ListingType"), l.format == ListingFormat::FixedPrice
                                                            ? QStringLiteral("FixedPriceItem")
                                                            : QStringLiteral("Chinese"));
    // The listing's own picture address comes first, then this service's address for a listing
    // that has a picture. With neither, no GalleryURL is written.
    if (!l.pictureAddress.isEmpty())
        xml.writeTextElement(QStringLiteral("GalleryURL"), xmlSafe(l.pictureAddress));
    else if (l.hasPicture)
        xml.writeTextElement(QStringLiteral("GalleryURL"), pictureUrl(baseUrl, l.itemId));
    xml.writeTextElement(QStringLiteral("PrimaryCategoryID"), QString::number(l.categoryId));
    // The id above is written even when the tree does not know the category; only the name is left
    // out then.
    if (const Category* category = tree.find(l.categoryId))
        xml.writeTextElement(QStringLiteral("PrimaryCategoryName"), xmlSafe(category->name));
    xml.writeTextElement(QStringLiteral("BidCount"), QString::number(state.bidCount));
    writePrice(xml, QStringLiteral("ConvertedCurrentPrice"), state.currentPrice, l.currency);
    if (state.buyItNowPrice)
        writePrice(xml, QStringLiteral("ConvertedBuyItNowPrice"), *state.buyItNowPrice, l.currency);
    xml.writeTextElement(QStringLiteral("ListingStatus"), QStringLiteral("Active"));
    xml.writeTextElement(QStringLiteral("TimeLeft"), timeLeft(l.endMs - nowMs));
    xml.writeTextElement(QStringLiteral("Title"), xmlSafe(l.title));
    xml.writeTextElement(QStringLiteral("Location"), xmlSafe(l.location));
    // Both are needed: the search must ask for details and the listing must have them.
    if (criteria.filters.wantsDetails() && l.details.known())
        writeDetails(xml, l, criteria);
    xml.writeEndElement();
}

} // namespace

// Formatted in UTC because the closing Z is fixed text in the pattern; a local time would carry a
// false mark. Zero gives 1970-01-01T00:00:00.000Z.
QString serviceTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Drops what is not allowed instead of replacing it, so "A", U+0001, "B" becomes "AB". Markup
// characters such as "&" pass unchanged, since the stream writer escapes them.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper surrogate pair is one character beyond U+FFFF and is kept whole. The index
        // steps over the low half here, so that half is not judged alone below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        const char16_t u = c.unicode();
        // Below U+0020 just tab, line feed and carriage return pass. A surrogate that reaches this
        // test has no partner and is dropped.
        const bool allowed = (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF) || u == 0x09 || u == 0x0A
                             || u == 0x0D;
        if (allowed)
            out.append(c);
    }
    return out;
}

QString itemPageUrl(const QString& baseUrl, qint64 itemId)
{
    return baseUrl + QStringLiteral("/itm/") + QString::number(itemId);
}

QString pictureUrl(const QString& baseUrl, qint64 itemId)
{
    return baseUrl + QStringLiteral("/img/") + QString::number(itemId) + QStringLiteral(".jpg");
}

QByteArray writeSearchAnswer(const SearchOutcome& outcome, const SearchCriteria& criteria, qint64 nowMs,
                             const QString& baseUrl, const CategoryTree& tree)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startAnswer(xml, nowMs, true);
    // Timestamp and Ack are already written, so Build and Version make the group that follows the
    // fifth child. Moving this call would shift that position.
    writeVersionInfo(xml);
    xml.writeStartElement(QStringLiteral("SearchResult"));
    xml.writeStartElement(QStringLiteral("ItemArray"));
    for (const Listing& listing : outcome.items)
        writeItem(xml, listing, nowMs, baseUrl, tree, criteria);
    xml.writeEndElement();
    xml.writeEndElement();
    // In 64 bits: a total near the top of int must not turn the pages negative.
    const qint64 perPage = std::max(1, criteria.maxEntries);
    const qint64 totalItems = std::max(0, outcome.totalItems);
    // The criteria hold no page number, so the page is fixed.
    xml.writeTextElement(QStringLiteral("PageNumber"), QStringLiteral("1"));
    // Division rounded up: 250 items at 100 a page give 349 / 100 = 3 pages, 200 give 2, and no
    // items give 0 pages.
    xml.writeTextElement(QStringLiteral("TotalPages"), QString::number((totalItems + perPage - 1) / perPage));
    xml.writeTextElement(QStringLiteral("TotalItems"), QString::number(outcome.totalItems));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray writeErrorAnswer(const ServiceError& error, qint64 nowMs)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startAnswer(xml, nowMs, false);
    xml.writeStartElement(QStringLiteral("Errors"));
    xml.writeTextElement(QStringLiteral("ShortMessage"), xmlSafe(error.shortMessage));
    xml.writeTextElement(QStringLiteral("LongMessage"), xmlSafe(error.longMessage));
    xml.writeTextElement(QStringLiteral("ErrorCode"), xmlSafe(error.errorCode));
    xml.writeTextElement(QStringLiteral("SeverityCode"), xmlSafe(error.severity));
    xml.writeTextElement(QStringLiteral("ErrorClassification"), QStringLiteral("RequestError"));
    xml.writeEndElement();
    // Here the version follows the Errors element, unlike in a successful answer where it comes
    // before the results.
    writeVersionInfo(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace quorvel::service

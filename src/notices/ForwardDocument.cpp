/*
 * Puts newly found items into two forms: a JSON document for programs and a short text for people.
 * Both start from the same NewItems and get page addresses from the caller's PageMaker. Values
 * that cannot be read as a number or a time become JSON null, so the keys of an entry stay the
 * same.
 */
#include "notices/ForwardDocument.h"

#include "checking/LocalTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace quorvel {

namespace {

// A price text as a JSON number; null when it is no number.
QJsonValue priceNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue utcTime(const QString& serviceTime)
{
    const std::optional<QDateTime> time = parseServiceTime(serviceTime);
    if (!time || !time->isValid())
        return QJsonValue::Null;
    // Converted to UTC first, so the ISO text ends in "Z" and a receiver need not know the local
    // time zone.
    return time->toUTC().toString(Qt::ISODate);
}

QString priceLine(const FoundItem& item)
{
    // Without a currency the price stands alone, with no trailing space.
    return item.currency.isEmpty() ? item.countedPrice() : item.countedPrice() + QLatin1Char(' ') + item.currency;
}

// What an alert that keeps the lots' details forwards besides; a plain
// alert's document stays as it was.
void addDetails(QJsonObject& entry, const ItemDetails& details, bool relisted)
{
    entry.insert(QStringLiteral("seller"), details.seller);
    entry.insert(QStringLiteral("sellerFeedbackScore"), details.feedbackScore);
    entry.insert(QStringLiteral("sellerPositivePercent"), details.positivePercent);
    entry.insert(QStringLiteral("location"), details.locationText());
    entry.insert(QStringLiteral("country"), details.country);
    entry.insert(QStringLiteral("conditionId"), details.conditionId);
    entry.insert(QStringLiteral("condition"), details.conditionText());
    entry.insert(QStringLiteral("shippingCost"), details.shippingCost);
    entry.insert(QStringLiteral("shippingCurrency"), details.shippingCurrency);
    entry.insert(QStringLiteral("relisted"), relisted);
}

} // namespace

QByteArray forwardDocument(const NewItems& found, const PageMaker& pageOf)
{
    QJsonArray items;
    for (const FoundItem& item : found.items) {
        QJsonObject entry{
            {QStringLiteral("id"), item.itemId},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("price"), priceNumber(item.countedPrice())},
            {QStringLiteral("currentPrice"), priceNumber(item.price)},
            {QStringLiteral("buyItNowPrice"), priceNumber(item.buyItNowPrice)},
            {QStringLiteral("currency"), item.currency},
            {QStringLiteral("endTime"), utcTime(item.endTime)},
            {QStringLiteral("page"), pageOf(item.itemId)},
            {QStringLiteral("picture"), item.pictureAddress()},
        };
        // These keys are absent, not null, when the item has no details.
        if (item.details)
            addDetails(entry, *item.details, item.relisted);
        items.append(entry);
    }
    const QString title = QStringLiteral("New items: ") + found.alertName;
    const QString message = QStringLiteral("%1 new item(s) found for \"%2\".").arg(found.count).arg(found.alertName);
    // The same sentence goes out under three keys, so a service that reads just one of them still
    // shows it.
    const QJsonObject document{
        {QStringLiteral("alert"), found.alertName}, {QStringLiteral("count"), found.count},
        {QStringLiteral("items"), items},           {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},       {QStringLiteral("text"), message},
        {QStringLiteral("content"), message},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

QString forwardText(const NewItems& found, const PageMaker& pageOf, const TextReady& outside, qsizetype shown)
{
    // An empty `outside` leaves texts unchanged. It is applied to the name, titles and prices but
    // not to page addresses, which must stay usable as links.
    const auto ready = [&outside](const QString& text) { return outside ? outside(text) : text; };
    QStringList lines{QStringLiteral("%1 new item(s) found for \"%2\".").arg(found.count).arg(ready(found.alertName))};
    // With 7 items and `shown` at 5, five are listed and the last line reads "and 2 more"; with 5
    // or fewer that line is left out. The empty string before each entry makes a blank line.
    for (qsizetype i = 0; i < found.items.size() && i < shown; ++i) {
        const FoundItem& item = found.items.at(i);
        lines << QString() << ready(item.title) + QStringLiteral(" \u2014 ") + ready(priceLine(item))
              << pageOf(item.itemId);
    }
    if (found.items.size() > shown)
        lines << QString() << QStringLiteral("and %1 more").arg(found.items.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

// Fixed values in the same text form as found items, so a test takes the same conversions: the
// price text "19.99" leaves as a number in the JSON document.
NewItems testItems()
{
    FoundItem item;
    item.itemId = QStringLiteral("110000000001");
    item.title = QStringLiteral("Test item: wholesale lot of 50 cables");
    item.price = QStringLiteral("19.99");
    item.currency = QStringLiteral("USD");
    item.localEndTime = QStringLiteral("01/01/2030 12:00:00");
    item.endTime = QStringLiteral("2030-01-01T12:00:00.000Z");
    return NewItems{QStringLiteral("Test"), 0, 1, {item}};
}

} // namespace quorvel

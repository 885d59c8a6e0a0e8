#include "notices/ForwardDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel {

namespace {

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

QByteArray forwardDocument(const NewItems& found, const std::function<QString(const QString&)>& pageOf)
{
    QJsonArray items;
    for (const FoundItem& item : found.items) {
        QJsonObject entry{
            {QStringLiteral("id"), item.itemId},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("price"), item.countedPrice()},
            {QStringLiteral("currency"), item.currency},
            {QStringLiteral("endTime"), item.localEndTime},
            {QStringLiteral("page"), pageOf(item.itemId)},
            {QStringLiteral("picture"), item.pictureAddress()},
        };
        if (item.details)
            addDetails(entry, *item.details, item.relisted);
        items.append(entry);
    }
    const QString title = QStringLiteral("New items: ") + found.alertName;
    const QString message = QStringLiteral("%1 new item(s) found for \"%2\".").arg(found.count).arg(found.alertName);
    const QJsonObject document{
        {QStringLiteral("alert"), found.alertName}, {QStringLiteral("count"), found.count},
        {QStringLiteral("items"), items},           {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},       {QStringLiteral("text"), message},
        {QStringLiteral("content"), message},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

NewItems testItems()
{
    FoundItem item;
    item.itemId = QStringLiteral("110000000001");
    item.title = QStringLiteral("Test item: wholesale lot of 50 cables");
    item.price = QStringLiteral("19.99");
    item.currency = QStringLiteral("USD");
    item.localEndTime = QStringLiteral("01/01/2030 12:00:00");
    return NewItems{QStringLiteral("Test"), 0, 1, {item}};
}

} // namespace quorvel

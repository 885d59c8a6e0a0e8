#include "notices/ForwardDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel {

QByteArray forwardDocument(const NewItems& found, const std::function<QString(const QString&)>& pageOf)
{
    QJsonArray items;
    for (const FoundItem& item : found.items) {
        items.append(QJsonObject{
            {QStringLiteral("id"), item.itemId},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("price"), item.countedPrice()},
            {QStringLiteral("currency"), item.currency},
            {QStringLiteral("endTime"), item.localEndTime},
            {QStringLiteral("page"), pageOf(item.itemId)},
            {QStringLiteral("picture"), item.pictureAddress()},
        });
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

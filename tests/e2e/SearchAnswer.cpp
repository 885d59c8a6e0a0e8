#include "SearchAnswer.h"

#include <QXmlStreamReader>

namespace quorvel::test {

namespace {

QDateTime serviceTime(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

void readItem(QXmlStreamReader& xml, AnswerItem& item)
{
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("ConvertedCurrentPrice")) {
            item.currency = xml.attributes().value(QLatin1String("currencyID")).toString();
            item.price = xml.readElementText();
            continue;
        }
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (name == QLatin1String("ItemID"))
            item.id = text;
        else if (name == QLatin1String("Title"))
            item.title = text;
        else if (name == QLatin1String("ConvertedBuyItNowPrice"))
            item.buyItNow = text;
        else if (name == QLatin1String("GalleryURL"))
            item.gallery = text;
        else if (name == QLatin1String("ViewItemURLForNaturalSearch"))
            item.itemUrl = text;
        else if (name == QLatin1String("BidCount"))
            item.bids = text;
        else if (name == QLatin1String("StartTime"))
            item.start = text;
        else if (name == QLatin1String("EndTime"))
            item.end = text;
    }
    item.startUtc = serviceTime(item.start);
    item.endUtc = serviceTime(item.end);
}

void readErrors(QXmlStreamReader& xml, SearchAnswer& answer)
{
    answer.error = true;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (name == QLatin1String("ErrorCode"))
            answer.errorCode = text;
        else if (name == QLatin1String("SeverityCode"))
            answer.severity = text;
        else if (name == QLatin1String("LongMessage"))
            answer.longMessage = text;
    }
}

} // namespace

QSet<QString> SearchAnswer::ids() const
{
    QSet<QString> all;
    for (const AnswerItem& i : items)
        all.insert(i.id);
    return all;
}

// The pointer leads into items and is good only while that list is unchanged. With duplicate ids
// the first one wins.
const AnswerItem* SearchAnswer::item(const QString& id) const
{
    for (const AnswerItem& i : items) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

SearchAnswer readSearchAnswer(const QString& text)
{
    SearchAnswer answer;
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement())
        return answer;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("Timestamp")) {
            answer.timestamp = xml.readElementText();
            answer.timestampUtc = serviceTime(answer.timestamp);
        } else if (name == QLatin1String("TotalItems")) {
            answer.totalItems = xml.readElementText();
        } else if (name == QLatin1String("Errors")) {
            readErrors(xml, answer);
        } else if (name == QLatin1String("SearchResult")) {
            // The result group: lists of items.
            while (xml.readNextStartElement()) {
                while (xml.readNextStartElement()) {
                    if (xml.name() != QLatin1String("Item")) {
                        xml.skipCurrentElement();
                        continue;
                    }
                    AnswerItem item;
                    readItem(xml, item);
                    answer.items.append(item);
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    answer.readable = !xml.hasError();
    return answer;
}

} // namespace quorvel::test

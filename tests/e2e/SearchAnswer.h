#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace quorvel::test {

// One item of a search answer as the service wrote it.
struct AnswerItem
{
    QString id;
    QString title;
    QString price;
    QString currency;
    QString buyItNow; // empty when the listing has no Buy It Now price
    QString gallery; // empty when it has no picture
    QString itemUrl;
    QString bids;
    QString start;
    QString end;
    QDateTime startUtc;
    QDateTime endUtc;
};

// A search answer read independently of the program's reader.
struct SearchAnswer
{
    bool readable = false;
    bool error = false;
    QString errorCode;
    QString severity;
    QString longMessage;
    QString timestamp;
    QDateTime timestampUtc;
    QString totalItems;
    QList<AnswerItem> items;

    QSet<QString> ids() const;
    const AnswerItem* item(const QString& id) const;
};

SearchAnswer readSearchAnswer(const QString& xml);

} // namespace quorvel::test

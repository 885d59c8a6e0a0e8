#pragma once

#include "TemplateDatabase.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace quorvel::test {

// A stored result as the check writes it; times are kept as local time texts.
struct StoredResult
{
    qint32 alertId = 1;
    QVariant itemId;
    QVariant localStartTime;
    QVariant localEndTime;
    QVariant title = QStringLiteral("Lot of 50 pens");
    QVariant pageAddress = QStringLiteral("http://127.0.0.1/item");
    QVariant price = QStringLiteral("12.50");
    QVariant buyItNowPrice;
    QVariant currency = QStringLiteral("USD");
    QVariant bidCount = QStringLiteral("3");
    QVariant status = QStringLiteral("seen");
    QVariant picture;
};

// The template database with the means to store results as a check does.
class ResultsDatabase : public TemplateDatabase
{
public:
    bool insert(const StoredResult& result);
    void clear();
};

// The local time text the check stores for a moment.
QString localTimeText(const QDateTime& moment);

} // namespace quorvel::test

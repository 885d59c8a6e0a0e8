#pragma once

#include "alerts/AlertRecord.h" // timeWindowSeconds
#include "checking/ItemDetails.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvel {

// One stored result of an alert that lies inside the alert's time window.
struct ResultRow
{
    QString itemId;
    QString pageAddress;
    QString title;
    QString bidCount;
    QString price;
    QString buyItNowPrice;
    QString currency;
    QString status;
    QString picture;
    qint64 distance = 0; // seconds between now and the row's time, no sign
    QString startedTime; // start and end as the marketplace sent them
    QString endTime;
    // Beyond the columns of "auctions": where the alert keeps them.
    qint32 alertId = 0;
    QString localEndTime{};
    ItemDetails details{}; // empty for an alert that reads no details
    bool relisted = false;
    bool watched = false;

    bool isNew() const { return status == QLatin1String("new"); }
    // An auction the user can be reminded of before its end.
    bool watchable() const;
};

// The texts of the grid's cells for a row: item id, title, bid count,
// current price and buy-now price with their currency, elapsed time, the
// distance in seconds (the hidden sort key), then seller, location and
// condition (empty where the alert keeps no details).
QStringList gridCellTexts(const ResultRow& row);
// "Bulk.Deals-247 (1,532, 99.4 %)": the seller with the feedback.
QString sellerText(const ItemDetails& details);

// A row is shown only when its distance is strictly inside the window.
bool isInsideWindow(qint64 distance, qint64 window);

// The statement that reads an alert's rows; the Buy It Now variant keeps only
// rows with a buy-now price.
QString resultsStatement(bool buyItNow);

// The alert's stored rows inside the time window, in the order the database
// returns them. The time is the start time for Buy It Now, else the end time.
// A row whose time text cannot be read is left out. Each row carries the
// lot's details where the alert keeps them, and whether it is watched.
std::vector<ResultRow> loadKeptResults(qint32 alertId, bool buyItNow, qint64 window, const QDateTime& now);

// The grid row each kept row is written into: the next row is appended only
// when the last written row has an item id, so a row without one is
// overwritten by the row after it. The grid has max + 1 rows (at least one).
std::vector<int> assignGridRows(const std::vector<ResultRow>& rows);

} // namespace quorvel

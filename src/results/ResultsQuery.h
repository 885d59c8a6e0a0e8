#pragma once

#include "alerts/AlertRecord.h" // timeWindowSeconds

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

    bool isNew() const { return status == QLatin1String("new"); }
};

// The texts of the grid's seven cells for a row: item id, title, bid count,
// current price and buy-now price with their currency, elapsed time, and the
// distance in seconds (the hidden sort key).
QStringList gridCellTexts(const ResultRow& row);

// A row is shown only when its distance is strictly inside the window.
bool isInsideWindow(qint64 distance, qint64 window);

// The statement that reads an alert's rows, hidden ones left out (see
// ResultMarks.h); the Buy It Now variant keeps only rows with a buy-now price.
QString resultsStatement(bool buyItNow);

// The alert's stored rows inside the time window, in the order the database
// returns them. The time is the start time for Buy It Now, else the end time.
// A row whose time text cannot be read is left out.
std::vector<ResultRow> loadKeptResults(qint32 alertId, bool buyItNow, qint64 window, const QDateTime& now);

// The grid row each kept row is written into: the next row is appended only
// when the last written row has an item id, so a row without one is
// overwritten by the row after it. The grid has max + 1 rows (at least one).
std::vector<int> assignGridRows(const std::vector<ResultRow>& rows);

} // namespace quorvel

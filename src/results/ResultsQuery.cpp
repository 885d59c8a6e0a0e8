/*
 * Turns an alert's stored auction rows into ResultRow values, and those into the texts and row
 * numbers of a grid. loadKeptResults runs the statement from resultsStatement, measures each row's
 * time against the wall clock, keeps the rows isInsideWindow accepts and joins in the details and
 * watch marks read before the loop. gridCellTexts then formats a single row, while assignGridRows
 * works out where each row is written.
 */
#include "results/ResultsQuery.h"

#include "base/Logging.h"
#include "checking/LocalTime.h"
#include "checking/WatchedItems.h"
#include "results/ResultsText.h"
#include "storage/SqlQuery.h"

#include <QLocale>
#include <array>

namespace quorvel {

namespace {
QString amountCell(const QString& amount, const QString& currency)
{
    return currencySign(currency, QStringLiteral("win")) + amount + QLatin1Char(' ') + currency;
}
} // namespace

QStringList gridCellTexts(const ResultRow& row)
{
    return {row.itemId,
            row.title,
            row.bidCount,
            amountCell(row.price, row.currency),
            row.buyItNowPrice.isEmpty() ? QString() : amountCell(row.buyItNowPrice, row.currency),
            formatElapsed(qint32(row.distance)),
            QString::number(row.distance),
            sellerText(row.details),
            row.details.locationText(),
            row.details.conditionText()};
}

QString sellerText(const ItemDetails& details)
{
    if (details.seller.isEmpty())
        return {};
    QStringList feedback;
    bool whole = false;
    // Empty or non-numeric text leaves whole false, so the score is left out instead of showing as
    // 0.
    const int score = details.feedbackScore.toInt(&whole);
    if (whole) {
        QLocale grouped = QLocale::c();
        // The C locale leaves out group separators by default; clearing its options turns 1532
        // into "1,532".
        grouped.setNumberOptions({});
        feedback << grouped.toString(score);
    }
    if (!details.positivePercent.isEmpty())
        feedback << details.positivePercent + QStringLiteral(" %");
    return feedback.isEmpty()
               ? details.seller
               : details.seller + QStringLiteral(" (") + feedback.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool ResultRow::watchable() const
{
    return !localEndTime.isEmpty() && isWatchableAuction(details.listingType, buyItNowPrice, bidCount);
}

bool isInsideWindow(qint64 distance, qint64 window)
{
    // Distances carry no sign, so a window of 0 keeps nothing, not even a row whose time is
    // exactly now.
    return distance < window;
}

QString resultsStatement(bool buyItNow)
{
    QString statement = QStringLiteral("SELECT * FROM auctions WHERE parent=:S0");
    if (buyItNow)
        statement += QStringLiteral(" AND buynow<>''");
    return statement;
}

std::vector<ResultRow> loadKeptResults(qint32 alertId, bool buyItNow, qint64 window, const QDateTime& now)
{
    const QString timeColumn = buyItNow ? QStringLiteral("localST") : QStringLiteral("localET");
    SqlQuery query;
    sqlSelect(query, resultsStatement(buyItNow), {alertId});
    // Converted once, so that all rows are measured against the same moment.
    const QDateTime wallNow = wallClock(now);

    const QHash<QString, StoredDetails> details = loadItemDetails(alertId);
    const QSet<QString> watched = watchedItemIds(alertId);
    std::vector<ResultRow> rows;
    for (; !query.eof(); query.next()) {
        const QString timeText = query.text(timeColumn);
        const std::optional<qint64> distance = wallClockDistance(timeText, wallNow);
        if (!distance) {
            logError(lcResults, QStringLiteral("Unreadable time \"%1\" of item %2; row left out")
                                    .arg(timeText, query.text(QStringLiteral("ebayid"))));
            continue;
        }
        if (!isInsideWindow(*distance, window))
            continue;
        // The braces fill ResultRow in the order its fields are declared; reordering the struct
        // would put texts under the wrong names without a compile error. The fields after endTime
        // are set by name below.
        rows.push_back(ResultRow{query.text(QStringLiteral("ebayid")), query.text(QStringLiteral("itemurl")),
                                 query.text(QStringLiteral("auctiontitle")), query.text(QStringLiteral("bidcount")),
                                 query.text(QStringLiteral("price")), query.text(QStringLiteral("buynow")),
                                 query.text(QStringLiteral("sCurren")), query.text(QStringLiteral("status")),
                                 query.text(QStringLiteral("pic")), *distance,
                                 query.text(QStringLiteral("startedTime")), query.text(QStringLiteral("endTime"))});
        ResultRow& row = rows.back();
        row.alertId = alertId;
        row.localEndTime = query.text(QStringLiteral("localET"));
        // A row without stored details keeps the empty defaults.
        if (const auto kept = details.constFind(row.itemId); kept != details.constEnd()) {
            row.details = kept->details;
            row.relisted = kept->relisted;
        }
        row.watched = watched.contains(row.itemId);
    }
    return rows;
}

std::vector<int> assignGridRows(const std::vector<ResultRow>& rows)
{
    std::vector<int> placement;
    placement.reserve(rows.size());
    int last = 0;
    bool lastHasId = false;
    for (const ResultRow& row : rows) {
        // The step depends on the row before, so the first row always lands on 0. Item ids "A",
        // "", "B" give 0, 1, 1: "B" takes over the row of the one without an id.
        if (lastHasId)
            ++last;
        placement.push_back(last);
        lastHasId = !row.itemId.isEmpty();
    }
    return placement;
}

} // namespace quorvel

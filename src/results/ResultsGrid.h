#pragma once

#include "results/ResultsQuery.h"

#include <QColor>
#include <QTableWidget>
#include <vector>

class QTimer;

namespace quorvel {

class TitleLinkDelegate;

// The results grid sgResults: seven columns, the header row as the table's
// header, data rows from table row 0. Column 6 stays hidden and holds the
// sort key of column 5.
class ResultsGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum Column { kItemId, kTitle, kBids, kPrice, kBuyNow, kElapsed, kDistance, kColumnCount };

    // Background of the rows of items new since the check before.
    static inline const QColor kNewRowColour{255, 209, 187};

    explicit ResultsGrid(QWidget* parent = nullptr);

    // Headers reset, one empty data row; column widths and the sort direction
    // stay as the user left them.
    void clearResults();
    // " Ending " or " Started ", the meaning of column 5.
    void setElapsedHeader(const QString& header);
    // Writes the kept rows (see AssignGridRows) and sorts them by their time
    // distance in the current sort direction.
    void showRows(const std::vector<ResultRow>& rows);

    // Which of the rows last given to showRows() the grid shows, top to
    // bottom as it now orders them (a row overwritten by the next one is gone).
    std::vector<int> shownRowIndexes() const;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

signals:
    // A click on the title link of a row, with that row's item id.
    void itemLinkClicked(const QString& itemId);

protected:
    bool viewportEvent(QEvent* event) override;
    // Enter on a row opens its link, as a click on its title does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpLook();
    void setUpHeader();
    void writeRow(int gridRow, const ResultRow& row);
    void headerClicked(int section);
    void Timer4Timer();
    void sortBy(int column, Qt::SortOrder order);
    Qt::SortOrder nextOrderFor(int column) const;

    TitleLinkDelegate* m_titleDelegate = nullptr;
    QTimer* m_timer4 = nullptr;
    int m_sortColumn = kDistance;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace quorvel

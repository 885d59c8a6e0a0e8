#pragma once

#include "results/ResultsModel.h"

#include <QTableView>
#include <vector>

class QMenu;
class QTimer;

namespace quorvel {

class TitleLinkDelegate;

// The results grid sgResults: a view over ResultsModel, seven columns, the
// header row as the view's header, data rows from row 0. Column 6 stays
// hidden and holds the sort key of column 5. The Seller, Location and
// Condition columns are hidden until the user shows them from the header's
// menu or the grid's (kept in the settings). The grid's menu also watches an
// auction, to be reminded before it ends.
class ResultsGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    ResultsModel* resultsModel() const { return m_model; }

    // Headers reset, one empty data row; column widths and the sort direction
    // stay as the user left them.
    void clearResults();
    // " Ending " or " Started ", the meaning of column 5.
    void setElapsedHeader(const QString& header);
    // Shows the kept rows (see assignGridRows) sorted by their time distance
    // in the current sort direction.
    void showRows(const std::vector<ResultRow>& rows);

    // The widest texts the amount and time columns must show whole.
    static inline const QString kAmountSample = QStringLiteral("$1069.50 USD");
    static inline const QString kElapsedSample = QStringLiteral("163h 44m 20s");
    // The width a column needs for the text in the grid's face, cell
    // margins included.
    int widthForText(const QString& text) const;

    // Shows or hides one of the optional columns, and keeps the choice.
    void showOptionalColumn(int column, bool shown);
    static bool isOptionalColumn(int column);
    // Watches the auction of the grid row, or stops watching it.
    void setRowWatched(int row, bool watched);

signals:
    // A click on the title link of a row, with that row's item id.
    void itemLinkClicked(const QString& itemId);

protected:
    bool viewportEvent(QEvent* event) override;
    // Enter on a row opens its link, as a click on its title does.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setUpLook();
    void setUpHeader();
    void headerClicked(int section);
    void sortByTimeLeft();
    void sortBy(int column, Qt::SortOrder order);
    Qt::SortOrder nextOrderFor(int column) const;
    void addColumnActions(QMenu* menu);
    void showOptionalColumns();

    ResultsModel* m_model = nullptr;
    TitleLinkDelegate* m_titleDelegate = nullptr;
    QTimer* m_timeLeftSortDelay = nullptr;
    int m_sortColumn = ResultsModel::kDistance;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace quorvel

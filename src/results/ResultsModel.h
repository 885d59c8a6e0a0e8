#pragma once

#include "results/CellSortKey.h"
#include "results/ResultsQuery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <optional>
#include <vector>

namespace quorvel {

// The rows of the results grid as a table model: seven columns and the
// optional Seller, Location and Condition columns after them, the kept
// rows of a load placed as assignGridRows says, never fewer than one data
// row. Each row's display texts are made once, when the rows are set, and a
// column's sort keys once, when it is first sorted by, so showing and
// sorting thousands of rows reads no text again.
class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        kItemId,
        kTitle,
        kBids,
        kPrice,
        kBuyNow,
        kElapsed,
        kDistance,
        kSeller,
        kLocation,
        kCondition,
        kColumnCount
    };

    // Background of the rows of items new since the check before.
    static inline const QColor kNewRowColour{255, 209, 187};

    explicit ResultsModel(QObject* parent = nullptr);

    // Back to one empty row and the headers after a reset.
    void clear();
    // The kept rows of a load, in the order given (not yet sorted).
    void setRows(const std::vector<ResultRow>& rows);
    // Column 5's header: " Ending " or " Started ".
    void setElapsedHeader(const QString& header);

    // Stable sort of the data rows by the column's keys; descending is the
    // exact reverse of ascending. Rows keep their highlight and selection.
    void sort(int column, Qt::SortOrder order) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static Qt::Alignment columnAlignment(int column);

    // Which of the rows last given to setRows() the grid shows, top to bottom
    // in the current order (a row overwritten by the next one is gone).
    std::vector<int> shownRowIndexes() const;
    // The result a grid row shows; null for the empty row.
    const ResultRow* resultAt(int row) const;
    // Notes that the user now watches the row's auction, or no longer does.
    void setWatched(int row, bool watched);

private:
    struct GridRow
    {
        std::array<QString, kColumnCount> cells;
        // Made for a column when it is first sorted by.
        std::array<CellSortKey, kColumnCount> keys;
        QString pageAddress;
        // The title's link, read from pageAddress when first asked for (a row
        // scrolled into view): empty when it is no web address.
        mutable std::optional<QString> link;
        bool isNew = false;
        bool relisted = false;
        QString conditionId; // the Condition column sorts by it
        int source = -1; // place in the list given to setRows(); -1 for the empty row
    };

    static GridRow makeRow(const ResultRow& row);
    static const QString& linkOf(const GridRow& row);
    void makeKeys(int column);
    void resetHeaders();

    std::vector<GridRow> m_rows;
    std::vector<ResultRow> m_source;
    std::array<bool, kColumnCount> m_keysMade{};
    std::array<QString, kColumnCount> m_headers;
};

} // namespace quorvel

/*
 * Holds the grid's rows as ready-made cell texts and sorts them by keys made when a column is
 * first sorted. setRows keeps a copy of the results and gives each grid row the index of its
 * result, so that shownRowIndexes, resultAt and setWatched find it again after sorting has moved
 * the rows. The copy itself stays in the order given. Replacing the rows also drops the keys,
 * while links are worked out when first asked for.
 */
#include "results/ResultsModel.h"

#include "results/ResultsText.h"
#include "results/TitleLinkDelegate.h"

#include <QApplication>
#include <QBrush>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <numeric>

namespace quorvel {

namespace {

// The text of column 5 is only its starting value: setElapsedHeader replaces it, and clear brings
// it back.
constexpr const char* kHeaders[ResultsModel::kColumnCount] = {
    " Item ID ", " Auction Title ", " Bid Count ", " Current Price ", " Buy Now ", " Started ",
    " ",         " Seller ",        " Location ",  " Condition ",
};

// Which columns sort as numbers; the title sorts as text, and column 5's own
// text ("1h 2m 5s") is never a sort key: the grid sorts by column 6 instead.
// Conditions sort by their ids (New first), not by the names sellers give.
constexpr bool kNumeric[ResultsModel::kColumnCount] = {true, false, true, true, true, false, true, false, false, true};

const QString kRelistedNote = QStringLiteral("Relisted: the seller listed this lot before and it did not sell");

} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent)
{
    resetHeaders();
    m_rows.resize(1);
}

Qt::Alignment ResultsModel::columnAlignment(int column)
{
    // Amounts and times line up on the right, where their digits compare.
    switch (column) {
    case kItemId:
    case kTitle:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case kBids:
        return Qt::AlignCenter;
    default:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
}

void ResultsModel::resetHeaders()
{
    for (int column = 0; column < kColumnCount; ++column)
        m_headers[size_t(column)] = QString::fromLatin1(kHeaders[column]);
}

void ResultsModel::clear()
{
    beginResetModel();
    resetHeaders();
    m_rows.assign(1, GridRow{});
    m_source.clear();
    // The flags speak for all rows at once, so they must fall whenever the rows are replaced;
    // otherwise makeKeys would skip the new rows and sort would compare keys never made.
    m_keysMade.fill(false);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

ResultsModel::GridRow ResultsModel::makeRow(const ResultRow& row)
{
    GridRow grid;
    const QStringList cells = gridCellTexts(row);
    // The copy is not bounded by its target, so gridCellTexts must not return more texts than a
    // grid row has cells.
    std::copy(cells.begin(), cells.end(), grid.cells.begin());
    grid.pageAddress = row.pageAddress;
    grid.isNew = row.isNew();
    grid.relisted = row.relisted;
    grid.conditionId = row.details.conditionId;
    return grid;
}

// Checks the address on first use and keeps the outcome in the row. A refused address is kept as
// an empty string, which differs from a link not yet worked out, so it is not parsed again.
const QString& ResultsModel::linkOf(const GridRow& row)
{
    if (!row.link) {
        const QUrl address(row.pageAddress);
        row.link = isWebAddress(address) ? address.toString() : QString();
    }
    return *row.link;
}

// Makes the keys of one column for all rows, once. They move with their rows, so later sorts by
// that column in either direction can use them again.
void ResultsModel::makeKeys(int column)
{
    if (m_keysMade[size_t(column)])
        return;
    for (GridRow& row : m_rows) {
        const QString& text = column == kCondition ? row.conditionId : row.cells[size_t(column)];
        row.keys[size_t(column)] = kNumeric[column] ? CellSortKey::numeric(text) : CellSortKey::text(text);
    }
    m_keysMade[size_t(column)] = true;
}

void ResultsModel::setRows(const std::vector<ResultRow>& rows)
{
    beginResetModel();
    m_rows.assign(1, GridRow{});
    m_keysMade.fill(false);
    m_source = rows;
    const std::vector<int> placement = assignGridRows(rows);
    // The last placement is taken as the highest grid row. With placements 0, 1, 1, 2 the grid
    // gets three rows, the third result overwrites the second, and shownRowIndexes gives 0, 2, 3.
    if (!placement.empty())
        m_rows.resize(size_t(placement.back()) + 1);
    // A row overwritten by the next one shows that one's state.
    for (size_t i = 0; i < rows.size(); ++i) {
        m_rows[size_t(placement[i])] = makeRow(rows[i]);
        m_rows[size_t(placement[i])].source = int(i);
    }
    endResetModel();
}

// Gives positions in the vector passed to setRows, in the order the grid shows them now. Rows
// without a result are left out.
std::vector<int> ResultsModel::shownRowIndexes() const
{
    std::vector<int> indexes;
    for (const GridRow& row : m_rows) {
        if (row.source >= 0)
            indexes.push_back(row.source);
    }
    return indexes;
}

// The pointer leads into the model's own copy: sorting leaves it valid, while the next setRows or
// clear does not.
const ResultRow* ResultsModel::resultAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].source < 0)
        return nullptr;
    return &m_source[size_t(m_rows[size_t(row)].source)];
}

void ResultsModel::setWatched(int row, bool watched)
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].source < 0)
        return;
    m_source[size_t(m_rows[size_t(row)].source)].watched = watched;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void ResultsModel::setElapsedHeader(const QString& header)
{
    m_headers[kElapsed] = header;
    emit headerDataChanged(Qt::Horizontal, kElapsed, kElapsed);
}

void ResultsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // Comes before the comparisons, which read the keys straight from the rows.
    makeKeys(column);
    std::vector<int> rowOrder(m_rows.size());
    std::iota(rowOrder.begin(), rowOrder.end(), 0);
    const auto key = [&](int row) -> const CellSortKey& { return m_rows[size_t(row)].keys[size_t(column)]; };
    // Descending swaps the two sides instead of reversing the result, so rows with equal keys keep
    // their present order in both directions.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rowOrder.begin(), rowOrder.end(), [&](int a, int b) { return key(a) < key(b); });
    else
        std::stable_sort(rowOrder.begin(), rowOrder.end(), [&](int a, int b) { return key(b) < key(a); });

    // Must be sent before any row moves, because views use it to note what they have selected.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(m_rows.size());
    std::vector<GridRow> sorted;
    sorted.reserve(m_rows.size());
    for (size_t position = 0; position < rowOrder.size(); ++position) {
        // The inverse of rowOrder, from old row to new. Numeric keys 9, 12, 5 sorted ascending
        // give rowOrder 2, 0, 1 and newPosition 1, 2, 0, so a selection on the first row moves to
        // the second.
        newPosition[size_t(rowOrder[position])] = int(position);
        sorted.push_back(std::move(m_rows[size_t(rowOrder[position])]));
    }
    m_rows = std::move(sorted);
    // The view's current cell and selection are held as persistent indexes; without this step they
    // would stay at the old row numbers and point to other results.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newPosition[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const GridRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[size_t(index.column())];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case Qt::BackgroundRole:
        return row.isNew ? QVariant(QBrush(kNewRowColour)) : QVariant();
    case Qt::ToolTipRole:
        // The paragraph tags make the tip rich text, which wraps long titles; escaping shows any
        // markup in a title as plain characters.
        if (index.column() == kTitle && !row.cells[kTitle].isEmpty())
            return QString(QStringLiteral("<p>") + row.cells[kTitle].toHtmlEscaped() + QStringLiteral("</p>"));
        if (index.column() == kItemId && row.relisted)
            return kRelistedNote;
        return {};
    case Qt::DecorationRole:
        if (index.column() == kItemId && row.relisted)
            return QApplication::style()->standardIcon(QStyle::SP_BrowserReload);
        return {};
    case Qt::AccessibleDescriptionRole:
        return index.column() == kItemId && row.relisted ? QVariant(kRelistedNote) : QVariant();
    case TitleLinkDelegate::kLinkRole:
        if (index.column() != kTitle)
            return {};
        return linkOf(row).isEmpty() ? QVariant() : QVariant(linkOf(row));
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section indexes the header array directly, so one out of range is turned away here.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers[size_t(section)];
    // A heading stands over its column's figures.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section));
    return {};
}

} // namespace quorvel

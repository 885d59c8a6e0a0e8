#include "results/ResultsGrid.h"

#include "app/ListFont.h"
#include "results/ResultsText.h"
#include "results/SortKeys.h"
#include "results/TitleLinkDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace quorvel {

namespace {

constexpr int kRowHeight = 21;
// On a row's item id cell: the row's place in the list given to showRows().
constexpr int kRowIndexRole = Qt::UserRole + 2;
constexpr int kSortDelayMs = 150;

struct ColumnLayout
{
    const char* header;
    int width;
    bool numeric;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// Amounts and times line up on the right, where their digits compare.
constexpr ColumnLayout kColumns[ResultsGrid::kColumnCount] = {
    {" Item ID ", 100, true, kLeft},      {" Auction Title ", 375, false, kLeft},
    {" Bid Count ", 76, true, kCentre},   {" Current Price ", 90, true, kRight},
    {" Buy Now ", 73, true, kRight},      {" Started ", 73, false, kRight},
    {" ", 100, true, kRight},
};

// A cell that sorts as its column does: numbers by NumericCellLess, text
// without regard to letter case.
class ResultCell : public QTableWidgetItem
{
public:
    ResultCell(const QString& text, bool numeric)
        : QTableWidgetItem(text), m_numeric(numeric)
    {
    }

    bool operator<(const QTableWidgetItem& other) const override
    {
        if (m_numeric)
            return NumericCellLess(text(), other.text());
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }

private:
    bool m_numeric;
};

} // namespace

ResultsGrid::ResultsGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("sgResults"));
    setColumnCount(kColumnCount);
    setUpLook();
    setUpHeader();

    m_titleDelegate = new TitleLinkDelegate(this);
    setItemDelegateForColumn(kTitle, m_titleDelegate);
    connect(m_titleDelegate, &TitleLinkDelegate::linkClicked, this, [this](const QModelIndex& index) {
        const QTableWidgetItem* id = item(index.row(), kItemId);
        emit itemLinkClicked(id ? id->text() : QString());
    });

    m_timer4 = new QTimer(this);
    m_timer4->setObjectName(QStringLiteral("Timer4"));
    m_timer4->setSingleShot(true);
    m_timer4->setInterval(kSortDelayMs);
    connect(m_timer4, &QTimer::timeout, this, &ResultsGrid::Timer4Timer);

    clearResults();
}

void ResultsGrid::setUpLook()
{
    setFont(ListFont());

    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(255, 250, 215));
        colours.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
    }
    colours.setColor(QPalette::Link, QColor(22, 82, 160));
    setPalette(colours);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move between rows; Tab goes on to the next control.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    viewport()->setMouseTracking(true);
}

void ResultsGrid::setUpHeader()
{
    QHeaderView* header = horizontalHeader();
    QFont bold = font();
    bold.setBold(true);
    header->setFont(bold);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(30);
    for (int column = 0; column < kColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        setColumnWidth(column, kColumns[column].width);
    }
    // The title takes the width the other columns leave.
    header->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    setColumnHidden(kDistance, true);
    header->setSortIndicator(kElapsed, m_sortOrder);
    connect(header, &QHeaderView::sectionClicked, this, &ResultsGrid::headerClicked);
}

void ResultsGrid::clearResults()
{
    m_timer4->stop();
    clearContents();
    setRowCount(1);
    for (int column = 0; column < kColumnCount; ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumns[column].header));
        // A heading stands over its column's figures.
        header->setTextAlignment(kColumns[column].alignment);
        setHorizontalHeaderItem(column, header);
    }
    setColumnHidden(kDistance, true);
}

void ResultsGrid::setElapsedHeader(const QString& header)
{
    horizontalHeaderItem(kElapsed)->setText(header);
}

void ResultsGrid::showRows(const std::vector<ResultRow>& rows)
{
    const std::vector<int> placement = AssignGridRows(rows);
    if (!placement.empty())
        setRowCount(placement.back() + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        writeRow(placement[i], rows[i]);
        item(placement[i], kItemId)->setData(kRowIndexRole, int(i));
    }
    sortBy(kDistance, m_sortOrder);
}

std::vector<int> ResultsGrid::shownRowIndexes() const
{
    std::vector<int> indexes;
    for (int gridRow = 0; gridRow < rowCount(); ++gridRow) {
        const QTableWidgetItem* id = item(gridRow, kItemId);
        if (id && id->data(kRowIndexRole).isValid())
            indexes.push_back(id->data(kRowIndexRole).toInt());
    }
    return indexes;
}

void ResultsGrid::writeRow(int gridRow, const ResultRow& row)
{
    const QStringList cells = GridCellTexts(row);
    for (int column = 0; column < kColumnCount; ++column) {
        auto* cell = new ResultCell(cells[column], kColumns[column].numeric);
        cell->setTextAlignment(kColumns[column].alignment);
        // A row overwritten by the next one shows that one's state.
        if (row.isNew())
            cell->setBackground(kNewRowColour);
        setItem(gridRow, column, cell);
    }

    QTableWidgetItem* title = item(gridRow, kTitle);
    const QUrl address(row.itemurl);
    if (IsWebAddress(address))
        title->setData(TitleLinkDelegate::kLinkRole, address.toString());
    title->setToolTip(QStringLiteral("<p>") + row.auctiontitle.toHtmlEscaped() + QStringLiteral("</p>"));
}

Qt::SortOrder ResultsGrid::nextOrderFor(int column) const
{
    if (column != m_sortColumn)
        return Qt::AscendingOrder;
    return m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void ResultsGrid::headerClicked(int section)
{
    if (section == kElapsed) {
        // Its text ("1h 2m 5s") does not sort; the hidden distance does.
        horizontalHeader()->setSortIndicator(m_sortColumn == kDistance ? kElapsed : m_sortColumn,
                                             m_sortOrder);
        m_timer4->start();
        return;
    }
    sortBy(section, nextOrderFor(section));
}

void ResultsGrid::Timer4Timer()
{
    m_timer4->stop();
    sortBy(kDistance, nextOrderFor(kDistance));
}

void ResultsGrid::sortBy(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    sortItems(column, order);
    horizontalHeader()->setSortIndicator(column == kDistance ? kElapsed : column, order);
}

bool ResultsGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(position);
        bool overLink = false;
        if (index.isValid() && index.column() == kTitle) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            overLink = m_titleDelegate->linkRect(option, index).contains(position);
        }
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QTableWidget::viewportEvent(event);
}

void ResultsGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int row = currentRow();
    const QTableWidgetItem* id = row >= 0 ? item(row, kItemId) : nullptr;
    if (id && !id->text().isEmpty())
        emit itemLinkClicked(id->text());
}

} // namespace quorvel

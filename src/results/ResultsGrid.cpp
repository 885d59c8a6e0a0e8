/*
 * Shows results as a sorted table and turns clicks, Enter and menu choices into a link signal, a
 * watch or a column setting. showRows hands the rows to the model and sorts them by the hidden
 * distance column. A header click goes through headerClicked to sortBy, which keeps the column and
 * direction that nextOrderFor reads on the next click. The view's own sorting stays off, so the
 * header's arrow is set by hand along with the sort. Which optional columns show is read from the
 * settings at construction and written when the user changes it.
 */
#include "results/ResultsGrid.h"

#include "checking/WatchedItems.h"
#include "platform/SettingsStore.h"
#include "results/TitleLinkDelegate.h"
#include "ui/ListFont.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace quorvel {

namespace {

constexpr int kRowHeight = 21;
constexpr int kSortDelayMs = 150;

// The widths the columns start with; the amount and time columns grow when
// the face in use needs more for their widest texts.
constexpr int kColumnWidths[ResultsModel::kColumnCount] = {100, 375, 76, 90, 73, 73, 100, 170, 130, 120};

const QString kColumnsKey = keys::kProgram + QStringLiteral("\\Results\\Columns");

// The name a column's choice is stored under. Any column but seller and location gets "condition",
// so callers must pass optional columns only; showOptionalColumn checks this before it writes, or
// hiding the title would overwrite the choice for the condition column.
QString settingOf(int column)
{
    switch (column) {
    case ResultsModel::kSeller:
        return QStringLiteral("seller");
    case ResultsModel::kLocation:
        return QStringLiteral("location");
    default:
        return QStringLiteral("condition");
    }
}

QString captionOf(int column)
{
    switch (column) {
    case ResultsModel::kSeller:
        return QStringLiteral("Seller");
    case ResultsModel::kLocation:
        return QStringLiteral("Location");
    default:
        return QStringLiteral("Condition");
    }
}

} // namespace

ResultsGrid::ResultsGrid(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("sgResults"));
    m_model = new ResultsModel(this);
    // The model comes before setUpHeader, because the header has no sections to size or hide until
    // it knows the columns.
    setModel(m_model);
    // The look comes before the header: setUpHeader derives its bold face from the grid's font and
    // measures the sample texts in it.
    setUpLook();
    setUpHeader();

    m_titleDelegate = new TitleLinkDelegate(this);
    setItemDelegateForColumn(ResultsModel::kTitle, m_titleDelegate);
    connect(m_titleDelegate, &TitleLinkDelegate::linkClicked, this, [this](const QModelIndex& index) {
        emit itemLinkClicked(m_model->index(index.row(), ResultsModel::kItemId).data().toString());
    });

    m_timeLeftSortDelay = new QTimer(this);
    m_timeLeftSortDelay->setObjectName(QStringLiteral("Timer4"));
    m_timeLeftSortDelay->setSingleShot(true);
    m_timeLeftSortDelay->setInterval(kSortDelayMs);
    connect(m_timeLeftSortDelay, &QTimer::timeout, this, &ResultsGrid::sortByTimeLeft);

    // Comes last, as it stops the timer and clears the model, so both must exist by now.
    clearResults();
}

void ResultsGrid::setUpLook()
{
    setFont(listFont());

    QPalette colours = palette();
    // Both groups get the same colours, so the selected row looks the same when the window loses
    // the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(255, 250, 215));
        colours.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
    }
    colours.setColor(QPalette::Link, QColor(22, 82, 160));
    setPalette(colours);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid as it leaves every other control; the arrows move
    // between its cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Without tracking, mouse moves arrive only while a button is down, and viewportEvent could
    // not change the cursor over a link.
    viewport()->setMouseTracking(true);
}

int ResultsGrid::widthForText(const QString& text) const
{
    // What the style asks for a cell showing this text, margins included.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = text;
    // The style leaves the text out of the size unless this flag says there is some.
    option.features |= QStyleOptionViewItem::HasDisplay;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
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
    for (int column = 0; column < ResultsModel::kColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        setColumnWidth(column, kColumnWidths[column]);
    }
    // The face standing in for Tahoma may be wider: "$1069.50 USD" and
    // "163h 44m 20s" must still show whole.
    for (const int column : {ResultsModel::kPrice, ResultsModel::kBuyNow})
        setColumnWidth(column, qMax(kColumnWidths[column], widthForText(kAmountSample)));
    // The starting width is a floor: if the sample needs 95 pixels the column starts at 95 instead
    // of 73, and if it needs 60 it stays at 73.
    setColumnWidth(ResultsModel::kElapsed, qMax(kColumnWidths[ResultsModel::kElapsed], widthForText(kElapsedSample)));
    // The title takes the width the other columns leave.
    header->setSectionResizeMode(ResultsModel::kTitle, QHeaderView::Stretch);
    setColumnHidden(ResultsModel::kDistance, true);
    showOptionalColumns();
    // The arrow stands over the visible time column, although the sort column behind it is the
    // hidden distance.
    header->setSortIndicator(ResultsModel::kElapsed, m_sortOrder);
    connect(header, &QHeaderView::sectionClicked, this, &ResultsGrid::headerClicked);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu menu(this);
        addColumnActions(&menu);
        menu.exec(header->mapToGlobal(at));
    });
}

bool ResultsGrid::isOptionalColumn(int column)
{
    return column == ResultsModel::kSeller || column == ResultsModel::kLocation || column == ResultsModel::kCondition;
}

void ResultsGrid::showOptionalColumns()
{
    // A choice that was never stored reads as 0, so an optional column starts hidden.
    const SettingsStore store;
    for (const int column : {ResultsModel::kSeller, ResultsModel::kLocation, ResultsModel::kCondition})
        setColumnHidden(column, store.readInteger(kColumnsKey, settingOf(column)).value_or(0) == 0);
}

void ResultsGrid::showOptionalColumn(int column, bool shown)
{
    if (!isOptionalColumn(column))
        return;
    setColumnHidden(column, !shown);
    SettingsStore().writeInteger(kColumnsKey, settingOf(column), shown ? 1 : 0);
}

void ResultsGrid::addColumnActions(QMenu* menu)
{
    QMenu* columns = menu->addMenu(QStringLiteral("&Columns"));
    for (const int column : {ResultsModel::kSeller, ResultsModel::kLocation, ResultsModel::kCondition}) {
        QAction* action = columns->addAction(captionOf(column));
        action->setCheckable(true);
        // Set before the signal is connected, so that building the menu does not itself write the
        // settings.
        action->setChecked(!isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) { showOptionalColumn(column, shown); });
    }
}

// Stores or removes the watch first and marks the row in the model afterwards, so a row is not
// shown as watched when watchItem reports failure. A row without a result is ignored. Only
// starting a watch requires a watchable result; stopping one works in either case.
void ResultsGrid::setRowWatched(int row, bool watched)
{
    const ResultRow* result = m_model->resultAt(row);
    if (!result || (watched && !result->watchable()))
        return;
    if (watched) {
        WatchedItem item;
        item.alertId = result->alertId;
        item.itemId = result->itemId;
        item.title = result->title;
        item.pageAddress = result->pageAddress;
        item.localEndTime = result->localEndTime;
        item.price = result->price;
        item.currency = result->currency;
        if (!watchItem(item))
            return;
    } else {
        unwatchItem(result->alertId, result->itemId);
    }
    m_model->setWatched(row, watched);
}

void ResultsGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the current row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    QMenu menu(this);
    // Null for a row with no result behind it, such as the one left by clearResults; the menu then
    // holds the column choices alone.
    const ResultRow* result = index.isValid() ? m_model->resultAt(index.row()) : nullptr;
    if (result) {
        const int row = index.row();
        QAction* open = menu.addAction(QStringLiteral("&Open item page"));
        connect(open, &QAction::triggered, this, [this, result] { emit itemLinkClicked(result->itemId); });
        QAction* watch = menu.addAction(result->watched ? QStringLiteral("Stop &watching")
                                                        : QStringLiteral("&Watch: remind before the auction ends"));
        // A watched row keeps its entry enabled even if it is no longer watchable, so the watch
        // can still be ended.
        watch->setEnabled(result->watched || result->watchable());
        if (!watch->isEnabled())
            watch->setText(QStringLiteral("&Watch (auctions only)"));
        const bool watched = result->watched;
        connect(watch, &QAction::triggered, this, [this, row, watched] { setRowWatched(row, !watched); });
        menu.addSeparator();
    }
    addColumnActions(&menu);
    menu.exec(at);
    event->accept();
}

void ResultsGrid::clearResults()
{
    // A header click may still be waiting for its delayed sort; it must not run on the emptied
    // grid and flip the direction.
    m_timeLeftSortDelay->stop();
    m_model->clear();
    setColumnHidden(ResultsModel::kDistance, true);
}

void ResultsGrid::setElapsedHeader(const QString& header)
{
    m_model->setElapsedHeader(header);
}

void ResultsGrid::showRows(const std::vector<ResultRow>& rows)
{
    m_model->setRows(rows);
    // Sorts by distance whatever column was sorted before, but keeps the direction: after a
    // descending sort by title, new rows appear with the greatest distance first.
    sortBy(ResultsModel::kDistance, m_sortOrder);
}

// A column other than the current one starts ascending; the current one is reversed. With prices
// sorted ascending, a click on the price gives descending, and a click on the title after that
// gives ascending again.
Qt::SortOrder ResultsGrid::nextOrderFor(int column) const
{
    if (column != m_sortColumn)
        return Qt::AscendingOrder;
    return m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void ResultsGrid::headerClicked(int section)
{
    // The header has already moved its arrow by the time it reports the click, while the sort runs
    // only after the delay. The arrow is therefore put back to the sort still in force, and sortBy
    // moves it when the rows really change. Further clicks within the 150 ms restart the timer, so
    // a quick series of them ends in one sort.
    if (section == ResultsModel::kElapsed) {
        // Its text ("1h 2m 5s") does not sort; the hidden distance does.
        horizontalHeader()->setSortIndicator(
            m_sortColumn == ResultsModel::kDistance ? int(ResultsModel::kElapsed) : m_sortColumn, m_sortOrder);
        m_timeLeftSortDelay->start();
        return;
    }
    sortBy(section, nextOrderFor(section));
}

void ResultsGrid::sortByTimeLeft()
{
    m_timeLeftSortDelay->stop();
    // The direction is asked for the distance column, since that is what sortBy remembers; asking
    // for the time column would never match and would give ascending at every click.
    sortBy(ResultsModel::kDistance, nextOrderFor(ResultsModel::kDistance));
}

void ResultsGrid::sortBy(int column, Qt::SortOrder order)
{
    // Remembered before sorting, as the base for nextOrderFor and for the next showRows. The
    // distance column is hidden, so its arrow is drawn over the time column.
    m_sortColumn = column;
    m_sortOrder = order;
    m_model->sort(column, order);
    horizontalHeader()->setSortIndicator(column == ResultsModel::kDistance ? int(ResultsModel::kElapsed) : column,
                                         order);
}

bool ResultsGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(position);
        bool overLink = false;
        if (index.isValid() && index.column() == ResultsModel::kTitle) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            // The option starts with the rectangle of the whole widget, so the cell's own is
            // filled in. It is in viewport coordinates, as the mouse position is, and the two can
            // be compared directly.
            option.rect = visualRect(index);
            overLink = m_titleDelegate->linkRect(option, index).contains(position);
        }
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The event goes on to the base class in every case; changing the cursor does not use it up.
    return QTableView::viewportEvent(event);
}

void ResultsGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Accepted even when there is nothing to open, so that Enter does not travel on to a parent
    // widget.
    event->accept();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // The id is read from the row's id column, so Enter works from any cell of the row. The empty
    // row has no id and emits nothing.
    const QString itemId = m_model->index(current.row(), ResultsModel::kItemId).data().toString();
    if (!itemId.isEmpty())
        emit itemLinkClicked(itemId);
}

} // namespace quorvel

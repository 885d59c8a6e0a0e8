/*
 * Shows the alerts as rows sorted by name, with three visible columns and three more texts that
 * each row keeps to itself. Adding and renaming both end in sortByName, which compares rows
 * through AlertRow and the list's collator. Rows change place with each sort, so lookups go
 * through the cell texts. Keys that choose a row are passed on as rowChosenByKey.
 */
#include "alerts/AlertList.h"

#include "ui/ListFont.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <array>

namespace quorvel {

namespace {

constexpr int kNameWidth = 115;
constexpr int kStatusWidth = 145;

// A row that sorts by name with the list's collator, and keeps the cells
// the list does not show.
class AlertRow : public QTreeWidgetItem
{
public:
    // The base class gets only the shown texts; column 3 goes to m_kept[0], column 4 to m_kept[1]
    // and so on. Missing texts stay empty and surplus ones are ignored.
    explicit AlertRow(const QStringList& texts) : QTreeWidgetItem(texts.mid(0, kShownColumnCount))
    {
        for (int column = kShownColumnCount; column < qMin(int(texts.size()), int(kAlertColumnCount)); ++column)
            m_kept[size_t(column - kShownColumnCount)] = texts.at(column);
    }

    // QTreeWidgetItem::text reads through this method, which is why text(kIdColumn) works although
    // the list has no such column.
    QVariant data(int column, int role) const override
    {
        if (column < kShownColumnCount)
            return QTreeWidgetItem::data(column, role);
        if (column >= kAlertColumnCount || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_kept[size_t(column - kShownColumnCount)];
    }

    // A change to a kept cell goes straight into m_kept and sends the view no change signal.
    void setData(int column, int role, const QVariant& value) override
    {
        if (column < kShownColumnCount)
            QTreeWidgetItem::setData(column, role, value);
        else if (column < kAlertColumnCount && (role == Qt::DisplayRole || role == Qt::EditRole))
            m_kept[size_t(column - kShownColumnCount)] = value.toString();
    }

    // Compares names whatever column is being sorted. The cast needs the row to be in an AlertList
    // already, so a row must not be compared before it is added.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* list = static_cast<const AlertList*>(treeWidget());
        return list->nameCollator().compare(text(kNameColumn), other.text(kNameColumn)) < 0;
    }

private:
    std::array<QString, kAlertColumnCount - kShownColumnCount> m_kept;
};

} // namespace

AlertList::AlertList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lvAlerts"));
    setFont(listFont());
    setColumnCount(kShownColumnCount);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Keyword(s)"), QStringLiteral("Alert status")});

    QHeaderView* head = header();
    // The keywords column takes the spare width; were the last section stretched as well, the
    // status column would not keep its own width.
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(kNameColumn, QHeaderView::Interactive);
    head->setSectionResizeMode(kKeywordsColumn, QHeaderView::Stretch);
    head->setSectionResizeMode(kStatusColumn, QHeaderView::Interactive);
    head->resizeSection(kNameColumn, kNameWidth);
    head->resizeSection(kStatusColumn, kStatusWidth);

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Clearing deletes the old rows, so row pointers held from before are invalid afterwards.
void AlertList::replaceRows(const QList<QStringList>& rows)
{
    clear();
    addRows(rows);
}

void AlertList::addRows(const QList<QStringList>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& texts : rows)
        items.append(new AlertRow(texts));
    addTopLevelItems(items);
    sortByName();
}

// The cells start at the keywords column, as the name is put before them. The returned pointer
// stays good through later sorts, while the row's index may change.
QTreeWidgetItem* AlertList::addRow(const QString& name, const QStringList& cells)
{
    auto* row = new AlertRow(QStringList{name} + cells);
    addTopLevelItem(row);
    sortByName();
    return row;
}

// Setting the name with setText alone would leave the row at its old place.
void AlertList::setRowName(QTreeWidgetItem* row, const QString& name)
{
    row->setText(kNameColumn, name);
    sortByName();
}

void AlertList::sortByName()
{
    sortItems(kNameColumn, Qt::AscendingOrder);
}

QTreeWidgetItem* AlertList::rowByName(const QString& name) const
{
    return firstRowWhere(kNameColumn, name);
}

QTreeWidgetItem* AlertList::rowById(const QString& id) const
{
    return firstRowWhere(kIdColumn, id);
}

QTreeWidgetItem* AlertList::firstRowWhere(int column, const QString& text) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->text(column) == text)
            return row;
    }
    return nullptr;
}

void AlertList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentItem())
            emit rowChosenByKey();
        event->accept();
        return;
    }
    // The base class moves the highlight, so the row is compared before and after: Up on the first
    // row changes nothing and emits nothing.
    const QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before)
        emit rowChosenByKey();
}

} // namespace quorvel

#pragma once

#include <QCollator>
#include <QTreeWidget>

namespace quorvel {

// Columns of an alert row: the caption (the alert's name) and its five
// cells. The list shows the first three; the last three are kept by the row
// itself, not as columns, so nothing shows them (a screen reader neither).
// All are read and written with text(column) and setText(column).
enum AlertColumn : int {
    kNameColumn = 0,
    kKeywordsColumn, // the alert's keywords
    kStatusColumn, // "Idle", a countdown, a check's progress text, or empty
    kIdColumn, // the alert's id in decimal
    kLastCheckColumn, // tick count of the last check (or of the list load)
    kIntervalColumn, // automatic interval in milliseconds; "0" = none
    kAlertColumnCount
};
constexpr int kShownColumnCount = kIdColumn;

// The alert list (lvAlerts): "Name", "Keyword(s)" and "Alert status", whole
// rows selected, nothing edited in place. Rows are kept sorted by name in the
// user's locale order, so they are always found by content, never by place.
class AlertList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit AlertList(QWidget* parent = nullptr);

    // Replaces all rows; each list is a name followed by the five cells.
    void replaceRows(const QList<QStringList>& rows);
    // Adds a row; all rows are sorted again.
    QTreeWidgetItem* addRow(const QString& name, const QStringList& cells);
    // Adds rows given as replaceRows takes them; all rows are sorted once.
    void addRows(const QList<QStringList>& rows);
    // Sets a row's name; all rows are sorted again.
    void setRowName(QTreeWidgetItem* row, const QString& name);
    // Sorts all rows by name in the user's locale order.
    void sortByName();

    // The first row whose name equals name exactly, letter case included.
    QTreeWidgetItem* rowByName(const QString& name) const;
    // The first row whose id cell equals id.
    QTreeWidgetItem* rowById(const QString& id) const;

    int rowCount() const { return topLevelItemCount(); }
    QTreeWidgetItem* row(int index) const { return topLevelItem(index); }

    const QCollator& nameCollator() const { return m_collator; }

signals:
    // The keyboard chose a row: Enter on it, or an arrow (Home, End, page)
    // key moved the highlight to it. The pane treats it as a click.
    void rowChosenByKey();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* firstRowWhere(int column, const QString& text) const;

    QCollator m_collator;
};

} // namespace quorvel

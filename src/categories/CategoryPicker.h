#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {

class AlertsPane;

// The category picker "Select category" (modeless, created hidden at
// start-up). Its tree tvCats holds the stored categories, loaded lazily: the
// children of every visible node are always there, one level more than the
// user has opened. Label2 shows the selected node's path ("none" before any),
// the hidden Label3 the id of the alert it was opened for; "Use Selected"
// (agbUseSelected) writes the category straight into that alert's row.
//
// Each node carries its category id (cEBID as an integer) in
// Qt::UserRole of column 0; the tree owns its nodes.
class CategoryPicker : public QDialog
{
    Q_OBJECT
public:
    // editor: the alert list and editor, whose open alert and category the
    // picker reads and writes.
    explicit CategoryPicker(AlertsPane* editor, QWidget* parent = nullptr);

    // Loads the children of the node once; deep: also the children of each
    // child (the level that opening the node brings into view).
    void loadChildNodes(QTreeWidgetItem* node, bool deep);
    // Opens the tree down to the stored category and selects it; a top-level
    // category, an unknown id or a broken chain of parents selects nothing.
    void revealCategory(const QString& categoryId);
    // After an import: closed if showing, the tree rebuilt from the table.
    void refreshTree();

    static int nodeId(const QTreeWidgetItem* node);

public slots:
    // "[ Select ]" on the editor's Categories tab.
    void pickForOpenAlert();
    void useSelectedCategory();
    void showHighlightedPath();

private:
    void buildControls();
    void fillTopLevel();
    void appendNodes(QTreeWidgetItem* parent, const QString& statement, const QString& parentId, bool deep);
    QTreeWidgetItem* childWithId(QTreeWidgetItem* node, int id) const;
    QTreeWidgetItem* selectedNode() const;

    AlertsPane* const m_editor;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_alertId = nullptr;
    QPushButton* m_useSelected = nullptr;
};

} // namespace quorvel

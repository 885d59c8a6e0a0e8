/*
 * Shows the stored categories as a tree and writes the chosen one into an alert's row. AppendNodes
 * turns the rows of a query into nodes and LoadChildNodes calls it for one parent; the two call
 * each other, and their deep flag ends the descent one level below the nodes just added.
 * RevealCategory first climbs the parent ids in the table and then walks down the tree, loading
 * what it passes. The alert id stays in a hidden label from opening to use, because the editor can
 * move to another alert while this modeless window is up.
 */
#include "categories/CategoryPicker.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertsPane.h"
#include "base/Logging.h"
#include "storage/Sql.h"
#include "ui/BaseLook.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr int kWidth = 466;
constexpr int kHeight = 402;
constexpr int kIndent = 19;
constexpr int kIdRole = Qt::UserRole;

const QString kNoPath = QStringLiteral("none");
const QString kPathSeparator = QStringLiteral(" > ");
const QString kTopLevelSql =
    QStringLiteral("SELECT cName,cEBID FROM categories WHERE cEBID=cParentID ORDER BY cName");
// A top-level category is its own parent, so without the second condition it would come back as
// its own child.
const QString kChildrenSql =
    QStringLiteral("SELECT cName,cEBID FROM categories WHERE cParentID=:S0 AND cParentID<>cEBID ORDER BY cName");
const QString kParentSql = QStringLiteral("SELECT cParentID,cEBID FROM categories WHERE cEBID=:S0");
const QString kUseCategorySql = QStringLiteral("UPDATE alerts SET category=:S0 WHERE id=:S1");

// The node's text behind those of its ancestors: "A > B > C".
QString NodePath(const QTreeWidgetItem* node)
{
    QString path = node->text(0);
    for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        path = up->text(0) + kPathSeparator + path;
    return path;
}
} // namespace

CategoryPicker::CategoryPicker(AlertsPane* editor, QWidget* parent)
    : QDialog(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Select category"));
    setModal(false);
    BuildControls();
    setFixedSize(kWidth, kHeight);
    ApplyBaseLook(this);
    FillTopLevel();
}

void CategoryPicker::BuildControls()
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvCats"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIndentation(kIndent);

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("gbSelected"));
    auto* heading = new QLabel(QStringLiteral("Selected:"), box);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_path = new QLabel(kNoPath, box);
    m_path->setObjectName(QStringLiteral("Label2"));
    m_path->setTextFormat(Qt::PlainText);  // names come from the feed
    m_path->setWordWrap(true);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(heading);
    boxLayout->addWidget(m_path, 1);

    m_alertId = new QLabel(this);
    m_alertId->setObjectName(QStringLiteral("Label3"));
    m_alertId->hide();

    m_useSelected = new QPushButton(QStringLiteral("Use Selected"), this);
    m_useSelected->setObjectName(QStringLiteral("agbUseSelected"));
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // it.
    m_useSelected->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_useSelected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(box);
    layout->addLayout(buttons);

    // Opening a node brings its children into view; loading their children now gives those that
    // have any their expander.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { LoadChildNodes(node, true); });
    connect(m_tree, &QTreeWidget::itemClicked, this, &CategoryPicker::showHighlightedPath);
    // Moving through the tree by keyboard selects as a click does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CategoryPicker::showHighlightedPath);
    connect(m_useSelected, &QPushButton::clicked, this, &CategoryPicker::useSelectedCategory);
}

int CategoryPicker::NodeId(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kIdRole).toInt() : 0;
}

void CategoryPicker::AppendNodes(QTreeWidgetItem* parent, const QString& statement, const QString& parentId, bool deep)
{
    SqlQuery query;
    // A null parent id means a statement without parameters; an empty one would still be passed as
    // a value.
    SqlSelect(query, statement, parentId.isNull() ? SqlValues{} : SqlValues{parentId});
    for (; !query.eof(); query.next()) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, query.text(QStringLiteral("cName")));
        node->setData(0, kIdRole, query.integer(QStringLiteral("cEBID")));
        // The outer query is still being read here, so the nested call works through an SqlQuery
        // of its own.
        if (deep)
            LoadChildNodes(node, false);
    }
}

void CategoryPicker::FillTopLevel()
{
    AppendNodes(nullptr, kTopLevelSql, QString(), true);
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(first);
        showHighlightedPath();
    }
}

// A node with children counts as loaded and is not read again; one without them is queried on each
// call, as an empty result leaves no mark. With deep, a node loaded for the first time gets two
// levels, while a loaded one has its childless children queried.
void CategoryPicker::LoadChildNodes(QTreeWidgetItem* node, bool deep)
{
    if (!node)
        return;
    if (node->childCount() == 0) {
        AppendNodes(node, kChildrenSql, QString::number(NodeId(node)), deep);
        return;
    }
    if (!deep)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        LoadChildNodes(node->child(i), false);
}

QTreeWidgetItem* CategoryPicker::SelectedNode() const
{
    // Not currentItem(): a Ctrl+click takes the selection away and leaves
    // the current item where it was.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void CategoryPicker::showHighlightedPath()
{
    if (const QTreeWidgetItem* node = SelectedNode())
        m_path->setText(NodePath(node));
}

// Looks at direct children only, so the node must have been loaded before; a null node gives null.
QTreeWidgetItem* CategoryPicker::ChildWithId(QTreeWidgetItem* node, int id) const
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (NodeId(node->child(i)) == id)
            return node->child(i);
    }
    return nullptr;
}

// For a category 3 under 2 under the top-level 1, the climb reads 3 and 2 and stops at 1, its own
// parent, with the ancestors 1, 2. The way down loads 1, steps to 2, loads it and finds 3 among
// its children.
void CategoryPicker::RevealCategory(const QString& categoryId)
{
    QUORVEL_LOG_SCOPE(lcCategories);
    SqlQuery query;
    SqlSelect(query, kParentSql, {categoryId});
    if (query.eof() || query.text(QStringLiteral("cParentID")) == categoryId)
        return;

    // From the top-level ancestor down to the direct parent. Parent ids that
    // come back form a loop: such a chain reaches no top level.
    QStringList ancestors;
    // The category itself is in the set from the start, so a chain that leads back to it is caught
    // too.
    QSet<QString> seen{categoryId};
    while (!query.eof() && query.text(QStringLiteral("cParentID")) != query.text(QStringLiteral("cEBID"))) {
        const QString parentId = query.text(QStringLiteral("cParentID"));
        if (seen.contains(parentId)) {
            LogError(lcCategories, QStringLiteral("Category parents form a loop at ") + parentId);
            return;
        }
        seen.insert(parentId);
        ancestors.prepend(parentId);
        SqlSelect(query, kParentSql, {parentId});
    }
    // No row here means a parent id without a category of its own: the chain breaks off before a
    // top level.
    if (query.eof() || ancestors.isEmpty())
        return;

    QTreeWidgetItem* current = nullptr;
    const int topId = ancestors.takeFirst().toInt();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (NodeId(*it) == topId) {
            current = *it;
            break;
        }
    }
    for (;;) {
        if (!current)
            return;
        // One level is enough for the next step down; expanding the ancestors further on loads the
        // level after it through itemExpanded.
        LoadChildNodes(current, false);
        if (ancestors.isEmpty())
            break;
        current = ChildWithId(current, ancestors.takeFirst().toInt());
    }
    if (QTreeWidgetItem* target = ChildWithId(current, categoryId.toInt())) {
        for (QTreeWidgetItem* up = target->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->setCurrentItem(target);
        m_tree->scrollToItem(target);
        showHighlightedPath();
    }
}

void CategoryPicker::RefreshTree()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    if (isVisible())
        close();
    m_tree->clear();
    // Set before refilling: FillTopLevel puts the first category's path here, so "none" stays only
    // when there is no top-level category.
    m_path->setText(kNoPath);
    FillTopLevel();
}

void CategoryPicker::pickForOpenAlert()
{
    if (m_editor->OpenAlertId().isEmpty()) {
        ShowAlertMessage(m_editor, QMessageBox::Critical, QStringLiteral("Alert must be saved first"));
        return;
    }
    m_alertId->setText(m_editor->OpenAlertId());
    if (!m_editor->CategoryId().isEmpty())
        RevealCategory(m_editor->CategoryId());
    show();
    raise();
    activateWindow();
}

void CategoryPicker::useSelectedCategory()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    const QTreeWidgetItem* node = SelectedNode();
    if (!node) {
        ShowAlertMessage(this, QMessageBox::Critical, QStringLiteral("You must first select a category to use"));
        return;
    }
    const QString categoryId = QString::number(NodeId(node));
    SqlQuery query;
    SqlExec(query, kUseCategorySql, {categoryId, m_alertId->text().toInt()});
    // The row is written in either case; the editor is updated only while it still shows that
    // alert, else another alert's form would take on this category.
    if (m_editor->OpenAlertId() == m_alertId->text())
        m_editor->SetCategory(categoryId, node->text(0));
    close();
}

} // namespace quorvel

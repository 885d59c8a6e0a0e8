/*
 * Fills a tree with the stored categories, one level ahead of what the user has opened, and writes
 * the chosen one into an alert's row. Every node carries its category id, and its children are
 * queried by that id when they are needed. Opening a node fetches its grandchildren. Revealing a
 * stored category first climbs the parent ids in the table, then walks down the tree again,
 * loading as it goes. The alert is fixed when the picker is opened, so the choice goes to that
 * alert even if the editor has since moved on to another.
 */
#include "categories/CategoryPicker.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertsPane.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "storage/SqlQuery.h"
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
const QString kTopLevelSql = QStringLiteral("SELECT cName,cEBID FROM categories WHERE cEBID=cParentID ORDER BY cName");
// Leaves out self-parented rows: a top-level category with id 10 and parent 10 would otherwise be
// listed as its own child, and again at each level opened below.
const QString kChildrenSql = QStringLiteral(
    "SELECT cName,cEBID FROM categories WHERE cParentID=:S0 AND cParentID<>cEBID ORDER BY cName");
// Both ids are fetched so that the row alone shows whether the climb has reached a top-level
// category.
const QString kParentSql = QStringLiteral("SELECT cParentID,cEBID FROM categories WHERE cEBID=:S0");
const QString kUseCategorySql = QStringLiteral("UPDATE alerts SET category=:S0 WHERE id=:S1");

// The node's text behind those of its ancestors: "A > B > C".
QString nodePath(const QTreeWidgetItem* node)
{
    QString path = node->text(0);
    for (const QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        path = up->text(0) + kPathSeparator + path;
    return path;
}
} // namespace

// buildControls must come before fillTopLevel, which adds nodes to the tree and writes the first
// one's path into the label.
CategoryPicker::CategoryPicker(AlertsPane* editor, QWidget* parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Select category"));
    setModal(false);
    buildControls();
    setFixedSize(kWidth, kHeight);
    applyBaseLook(this);
    fillTopLevel();
}

void CategoryPicker::buildControls()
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
    m_path->setTextFormat(Qt::PlainText); // names come from the feed
    m_path->setWordWrap(true);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(heading);
    boxLayout->addWidget(m_path, 1);

    m_alertId = new QLabel(this);
    m_alertId->setObjectName(QStringLiteral("Label3"));
    // This label is the picker's only record of the alert between opening and "Use Selected".
    m_alertId->hide();

    m_useSelected = new QPushButton(QStringLiteral("Use Selected"), this);
    m_useSelected->setObjectName(QStringLiteral("agbUseSelected"));
    // Push buttons in a dialog are auto-default unless told otherwise; Enter pressed in the tree
    // would then trigger the write.
    m_useSelected->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_useSelected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(box);
    layout->addLayout(buttons);

    // The children now coming into view need their own children loaded, or they would show no
    // expand arrow.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { loadChildNodes(node, true); });
    connect(m_tree, &QTreeWidget::itemClicked, this, &CategoryPicker::showHighlightedPath);
    // Moving through the tree by keyboard selects as a click does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CategoryPicker::showHighlightedPath);
    connect(m_useSelected, &QPushButton::clicked, this, &CategoryPicker::useSelectedCategory);
}

int CategoryPicker::nodeId(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kIdRole).toInt() : 0;
}

// A null parentId means that the statement takes no parameter. With deep set, exactly one further
// level is added, because the nested load passes false. That load runs while this result is still
// being stepped through, which works on a separate SqlQuery per call.
void CategoryPicker::appendNodes(QTreeWidgetItem* parent, const QString& statement, const QString& parentId, bool deep)
{
    SqlQuery query;
    sqlSelect(query, statement, parentId.isNull() ? SqlValues{} : SqlValues{parentId});
    for (; !query.eof(); query.next()) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, query.text(QStringLiteral("cName")));
        node->setData(0, kIdRole, query.integer(QStringLiteral("cEBID")));
        if (deep)
            loadChildNodes(node, false);
    }
}

void CategoryPicker::fillTopLevel()
{
    appendNodes(nullptr, kTopLevelSql, QString(), true);
    // An empty table leaves nothing selected and the path label as it was.
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(first);
        showHighlightedPath();
    }
}

// Works in two cases: a node without children gets them from the table, and a node that has them
// only passes the request on, one level down, when deep is set. Nodes already present are never
// added twice.
void CategoryPicker::loadChildNodes(QTreeWidgetItem* node, bool deep)
{
    if (!node)
        return;
    // A leaf looks the same as a node not loaded yet, so it is queried again on each visit.
    if (node->childCount() == 0) {
        appendNodes(node, kChildrenSql, QString::number(nodeId(node)), deep);
        return;
    }
    if (!deep)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        loadChildNodes(node->child(i), false);
}

QTreeWidgetItem* CategoryPicker::selectedNode() const
{
    // Not currentItem(): a Ctrl+click takes the selection away and leaves
    // the current item where it was.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// With nothing selected the label keeps the last path, so callers that empty the tree must reset
// it themselves.
void CategoryPicker::showHighlightedPath()
{
    if (const QTreeWidgetItem* node = selectedNode())
        m_path->setText(nodePath(node));
}

// Looks at direct children already in the tree and fetches none; a null node gives null.
QTreeWidgetItem* CategoryPicker::childWithId(QTreeWidgetItem* node, int id) const
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (nodeId(node->child(i)) == id)
            return node->child(i);
    }
    return nullptr;
}

// Builds the chain of ancestors from the table, then follows it through the tree. For category 30
// under 20 under top-level 10, the climb collects 20, then 10 in front of it; the descent finds
// 10, loads its children, steps to 20, loads again and selects 30. Any early return leaves the
// current selection alone.
void CategoryPicker::revealCategory(const QString& categoryId)
{
    QUORVEL_LOG_SCOPE(lcCategories);
    SqlQuery query;
    sqlSelect(query, kParentSql, {categoryId});
    if (query.eof() || query.text(QStringLiteral("cParentID")) == categoryId)
        return;

    // From the top-level ancestor down to the direct parent. Parent ids that
    // come back form a loop: such a chain reaches no top level.
    QStringList ancestors;
    // The category itself counts as seen, so a chain that leads back to it also ends the climb.
    QSet<QString> seen{categoryId};
    while (!query.eof() && query.text(QStringLiteral("cParentID")) != query.text(QStringLiteral("cEBID"))) {
        const QString parentId = query.text(QStringLiteral("cParentID"));
        if (seen.contains(parentId)) {
            logError(lcCategories, QStringLiteral("Category parents form a loop at ") + parentId);
            return;
        }
        seen.insert(parentId);
        ancestors.prepend(parentId);
        sqlSelect(query, kParentSql, {parentId});
    }
    // No row here means that a parent id has no category of its own, so the chain never reached a
    // top level.
    if (query.eof() || ancestors.isEmpty())
        return;

    QTreeWidgetItem* current = nullptr;
    const int topId = ancestors.takeFirst().toInt();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (nodeId(*it) == topId) {
            current = *it;
            break;
        }
    }
    for (;;) {
        if (!current)
            return;
        // Must come before the child lookup, since the levels below what the user has opened may
        // not be in the tree yet.
        loadChildNodes(current, false);
        if (ancestors.isEmpty())
            break;
        current = childWithId(current, ancestors.takeFirst().toInt());
    }
    if (QTreeWidgetItem* target = childWithId(current, categoryId.toInt())) {
        // Each expansion fires itemExpanded, which loads the level after it; this is also how the
        // target gets its own children.
        for (QTreeWidgetItem* up = target->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->setCurrentItem(target);
        m_tree->scrollToItem(target);
        // Called directly because setCurrentItem signals no change when the target is already the
        // current item.
        showHighlightedPath();
    }
}

void CategoryPicker::refreshTree()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    if (isVisible())
        close();
    m_tree->clear();
    // Reset before filling: fillTopLevel overwrites it with the first category's path, and "none"
    // stays only when there is no category.
    m_path->setText(kNoPath);
    fillTopLevel();
}

// Copies the alert id now, because the window is modeless and the user can open another alert
// behind it.
void CategoryPicker::pickForOpenAlert()
{
    if (m_editor->openAlertId().isEmpty()) {
        showAlertMessage(m_editor, QMessageBox::Critical, QStringLiteral("Alert must be saved first"));
        return;
    }
    m_alertId->setText(m_editor->openAlertId());
    if (!m_editor->categoryId().isEmpty())
        revealCategory(m_editor->categoryId());
    show();
    raise();
    activateWindow();
}

void CategoryPicker::useSelectedCategory()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    const QTreeWidgetItem* node = selectedNode();
    if (!node) {
        showAlertMessage(this, QMessageBox::Critical, QStringLiteral("You must first select a category to use"));
        return;
    }
    const QString categoryId = QString::number(nodeId(node));
    SqlQuery query;
    sqlExec(query, kUseCategorySql, {categoryId, m_alertId->text().toInt()});
    // The row is written in either case; the editor is updated only while it still shows the same
    // alert.
    if (m_editor->openAlertId() == m_alertId->text())
        m_editor->setCategory(categoryId, node->text(0));
    close();
}

} // namespace quorvel

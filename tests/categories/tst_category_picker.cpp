// The category picker over a real database and the real alert editor: the
// lazily loaded tree, the path label, "Use Selected", "[ Select ]", the
// reveal of an alert's category and the refresh after an import.
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "categories/CategoryPicker.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// A top-level category names itself as its parent, so AddCategory("1", "1", ...) makes a root. All
// rows share one token.
void AddCategory(const QString& id, const QString& parentId, const QString& name)
{
    SqlQuery query;
    SqlExec(query, "INSERT INTO categories (cEBID, cParentID, cName, cToken) VALUES (:S0, :S1, :S2, 'TOKEN')",
            {id, parentId, name});
}

// Top level "Books" (1), "antiques" (2), "Cars" (3); below Books "Fiction"
// (10) and "Art" (11); below Fiction "Crime" (100) and "Poetry" (101).
void AddTree()
{
    AddCategory("1", "1", "Books");
    // In lower case on purpose of the order check: a sort by character code would put it behind
    // "Books" and "Cars".
    AddCategory("2", "2", "antiques");
    AddCategory("3", "3", "Cars");
    // Inserted before "Art", so the order of insertion differs from the order by name.
    AddCategory("10", "1", "Fiction");
    AddCategory("11", "1", "Art");
    AddCategory("100", "10", "Crime");
    AddCategory("101", "10", "Poetry");
}

// Lists one level only: the direct children of the parent, or the top level when it is null. It
// reads the items as they are and expands nothing, so calling it does not load further nodes.
QStringList Texts(const QTreeWidget* tree, const QTreeWidgetItem* parent = nullptr)
{
    QStringList texts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return texts;
}

// Walks collapsed branches too, but can only find items that have been created. Node(tree, 100)
// gives null until expanding Books has filled the level below Fiction.
QTreeWidgetItem* Node(QTreeWidget* tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (CategoryPicker::NodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// Reads the alert's row rather than the editor's labels, so a test can tell what was written from
// what is merely shown.
QString StoredCategory(qint32 alertId)
{
    SqlQuery query;
    SqlSelect(query, "SELECT category FROM alerts WHERE id=:S0", {alertId});
    return query.text("category");
}
} // namespace

// Each test starts with a fresh database and no widgets. Rows go in first and Create() follows,
// because the picker has its tree filled as soon as it is built; rows added later only show after
// RefreshTree().
class TestCategoryPicker : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_database = std::make_unique<TemplateDatabase>();
        QVERIFY(m_database->isOpen());
        m_watcher = std::make_unique<ModalWatcher>();
    }
    void cleanup()
    {
        // Takes down in the reverse order of creation: the picker was given a pointer to the pane,
        // and both go while the database is still open.
        m_picker.reset();
        m_pane.reset();
        m_watcher.reset();
        m_database.reset();
    }

    void emptyTable()
    {
        Create();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QCOMPARE(Path(), QString("none"));
        // Shown first, so that the visibility check at the end proves the refused pick left the
        // window open.
        m_picker->show();
        UseSelected();
        QCOMPARE(Messages(), QStringList({"You must first select a category to use"}));
        QVERIFY(m_picker->isVisible());
    }

    void topLevelInNameOrderWithOneLevelLoaded()
    {
        AddTree();
        Create();
        QCOMPARE(m_picker->windowTitle(), QString("Select category"));
        // The order ignores case: "antiques" comes before "Books" although a capital B has the
        // lower character code.
        QCOMPARE(Texts(Tree()), QStringList({"antiques", "Books", "Cars"}));
        // The first node is selected and its path shown.
        QCOMPARE(Tree()->currentItem()->text(0), QString("antiques"));
        QCOMPARE(Path(), QString("antiques"));
        QTreeWidgetItem* books = Node(Tree(), 1);
        // Books was never expanded, yet its children are there: each shown node has its next level
        // loaded ahead.
        QCOMPARE(Texts(Tree(), books), QStringList({"Art", "Fiction"}));
        QTreeWidgetItem* fiction = Node(Tree(), 10);
        QCOMPARE(fiction->childCount(), 0);  // two levels down: not yet
        // Expanding Books loads the children of its children, so Fiction goes from no children to
        // two while itself still collapsed.
        books->setExpanded(true);
        QCOMPARE(Texts(Tree(), fiction), QStringList({"Crime", "Poetry"}));
    }

    void clickShowsThePath_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("top level") << 3 << "Cars";
        QTest::newRow("second level") << 11 << "Books > Art";
        QTest::newRow("third level") << 101 << "Books > Fiction > Poetry";
    }
    void clickShowsThePath()
    {
        QFETCH(int, id);
        QFETCH(QString, path);
        AddTree();
        Create();
        m_picker->show();
        // Without this the node for id 101 would not exist yet and the third-level row would fail
        // at the null check.
        Node(Tree(), 1)->setExpanded(true);
        QTreeWidgetItem* node = Node(Tree(), id);
        QVERIFY(node);
        // Scrolling to an item also opens its collapsed parents. Poetry needs that, since Fiction
        // is still closed and a hidden item has no rectangle to click.
        Tree()->scrollToItem(node);
        // The click goes to the viewport, as item views take mouse events there and
        // visualItemRect() gives viewport coordinates.
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(node).center());
        QCOMPARE(Path(), path);
    }

    void reveal_data()
    {
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("path");
        QTest::newRow("third level") << "100" << 100 << "Books > Fiction > Crime";
        QTest::newRow("second level") << "11" << 11 << "Books > Art";
        // From here on the expected node is 2, "antiques": it is first by name and stays selected
        // when the reveal finds nothing to move to.
        QTest::newRow("top level is not preselected") << "3" << 2 << "antiques";
        QTest::newRow("unknown id") << "999" << 2 << "antiques";
        QTest::newRow("parents in a loop") << "500" << 2 << "antiques";
        QTest::newRow("parent missing") << "600" << 2 << "antiques";
    }
    void reveal()
    {
        QFETCH(QString, categoryId);
        QFETCH(int, selected);
        QFETCH(QString, path);
        AddTree();
        // The parents run 500, 501, 502 and back to 500. A climb that stops only at a row that is
        // its own parent would never end here.
        AddCategory("500", "501", "Loop A");
        AddCategory("501", "502", "Loop B");
        AddCategory("502", "500", "Loop C");
        // Its parent 601 has no row, so the climb breaks off before it reaches the top level.
        AddCategory("600", "601", "Orphan");
        Create();
        m_picker->show();
        m_picker->RevealCategory(categoryId);
        QCOMPARE(CategoryPicker::NodeId(Tree()->currentItem()), selected);
        QCOMPARE(Path(), path);
        // Crime lies below Fiction, so Fiction must have been opened for the revealed node to be
        // seen.
        if (selected == 100)
            QVERIFY(Node(Tree(), 10)->isExpanded());
    }

    void useSelectedWritesTheOpenAlertAtOnce()
    {
        AddTree();
        const qint32 id = InsertAlert("Lamps", "lamp");
        Create();
        m_pane->OpenAlert(QString::number(id));
        Pane<QRadioButton>("rbUseCategory")->click();
        // Turned off by hand after the radio button's click, so the check at the end can tell
        // whether writing the category turned it on again.
        m_pane->findChild<QPushButton*>("agbSaveC")->setEnabled(false);
        m_picker->pickForOpenAlert();
        QVERIFY(m_picker->isVisible());
        // Two levels below the top, so the pick also covers a node that was not loaded when the
        // picker was built.
        m_picker->RevealCategory("100");
        UseSelected();
        QVERIFY(!m_picker->isVisible());
        QCOMPARE(StoredCategory(id), QString("100"));
        QCOMPARE(Pane<QLabel>("lbCategory")->text(), QString("Crime"));
        QCOMPARE(Pane<QLabel>("lbCid")->text(), QString("100"));
        // Written at once; the editor does not count it as a change.
        QVERIFY(!m_pane->findChild<QPushButton*>("agbSaveC")->isEnabled());
        QVERIFY(Messages().isEmpty());
    }

    void selectOpensAtTheAlertsCategory()
    {
        AddTree();
        AlertFields fields;
        fields.name = "Poems";
        fields.category = "101";
        fields.usecategory = true;
        // Category 101 is on the third level, which a new picker has not loaded. The path can only
        // be right if opening the picker loads the way down through 1 and 10.
        const qint32 id = InsertAlert(fields);
        Create();
        m_pane->OpenAlert(QString::number(id));
        QCOMPARE(Pane<QLabel>("lbCategory")->text(), QString("Poetry"));
        m_picker->pickForOpenAlert();
        QCOMPARE(Path(), QString("Books > Fiction > Poetry"));
    }

    void pickerOpenedForOneAlertWritesThatAlert()
    {
        AddTree();
        AlertFields second;
        second.name = "Second";
        second.category = "3";
        const qint32 first = InsertAlert("First", "a");
        const qint32 other = InsertAlert(second);
        Create();
        m_pane->OpenAlert(QString::number(first));
        // The picker takes its target alert here. Opening another alert afterwards must not
        // redirect the write, so 11 goes to the first alert and the second keeps 3.
        m_picker->pickForOpenAlert();
        m_pane->OpenAlert(QString::number(other));
        m_picker->RevealCategory("11");
        UseSelected();
        QCOMPARE(StoredCategory(first), QString("11"));
        QCOMPARE(StoredCategory(other), QString("3"));
        // The editor now shows the second alert, so its labels must not take over the category
        // written to the first.
        QCOMPARE(Pane<QLabel>("lbCid")->text(), QString("3"));
        QCOMPARE(Pane<QLabel>("lbCategory")->text(), QString("Cars"));
    }

    // Ctrl+click takes the selection away but leaves the current item.
    void useSelectedAfterTheSelectionWasTakenAway()
    {
        AddTree();
        const qint32 id = InsertAlert("Lamps", "lamp");
        Create();
        m_pane->OpenAlert(QString::number(id));
        m_picker->pickForOpenAlert();
        QTreeWidgetItem* cars = Node(Tree(), 3);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(cars).center());
        QCOMPARE(Path(), QString("Cars"));
        // The same item again with Ctrl held toggles it off. It stays current, so a picker that
        // asked only for the current item would wrongly write "Cars".
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, Tree()->visualItemRect(cars).center());
        QVERIFY(Tree()->selectedItems().isEmpty());
        QCOMPARE(Tree()->currentItem(), cars);
        QCOMPARE(Path(), QString("Cars"));  // with no selection nothing changes
        UseSelected();
        QCOMPARE(Messages(), QStringList({"You must first select a category to use"}));
        QVERIFY(m_picker->isVisible());
        QCOMPARE(StoredCategory(id), QString(""));
        QCOMPARE(Pane<QLabel>("lbCategory")->text(), QString(""));
    }

    // Names come from the feed: shown as they are, never as markup.
    void namesAreShownAsPlainText()
    {
        const QString name = "<b>Bold</b> & <img src=\"file:///etc/hostname\">";
        AddCategory("1", "1", name);
        const qint32 id = InsertAlert("Lamps", "lamp");
        Create();
        m_pane->OpenAlert(QString::number(id));
        m_picker->pickForOpenAlert();
        // No reveal is needed: the only category is the first node and is therefore already
        // selected.
        UseSelected();
        for (const QLabel* label : {m_picker->findChild<QLabel*>("Label2"), Pane<QLabel>("lbCategory")}) {
            QCOMPARE(label->text(), name);
            // The text alone would match either way. With QLabel's default format, text that looks
            // like markup is rendered, so the format has to be checked as well.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // And so when the editor opens the alert afresh.
        m_pane->OpenAlert(QString::number(id));
        QCOMPARE(Pane<QLabel>("lbCategory")->text(), name);
    }

    void keepsTheBaseLook()
    {
        Create();
        QCOMPARE(m_picker->palette().color(QPalette::Window), QColor(0xB8, 0xD8, 0xEF));
        QCOMPARE(m_picker->findChild<QPushButton*>("agbUseSelected")->palette().color(QPalette::Button),
                 QColor(Qt::white));
    }

    void selectWithoutAnOpenAlert()
    {
        AddTree();
        Create();
        // With no alert open there is no row to write to, so the request ends in a message and the
        // window stays hidden.
        m_picker->pickForOpenAlert();
        QCOMPARE(Messages(), QStringList({"Alert must be saved first"}));
        QVERIFY(!m_picker->isVisible());
    }

    void refreshAfterImport()
    {
        AddTree();
        Create();
        m_picker->show();
        Node(Tree(), 1)->setExpanded(true);
        // Leaves an open branch and a deep selection behind, so that the refresh has old state to
        // drop.
        m_picker->RevealCategory("100");
        SqlQuery query;
        // Removing the first node by name and adding a new last one shows that the tree is read
        // again. "Books" then becomes first and takes the selection.
        SqlExec(query, "DELETE FROM categories WHERE cEBID='2'");
        AddCategory("4", "4", "Dolls");
        m_picker->RefreshTree();
        QVERIFY(!m_picker->isVisible());
        QCOMPARE(Texts(Tree()), QStringList({"Books", "Cars", "Dolls"}));
        QVERIFY(!Node(Tree(), 1)->isExpanded());
        QCOMPARE(Path(), QString("Books"));

        // A refresh must also cope with a table that has become empty and clear the path of the
        // node selected before.
        SqlExec(query, "DELETE FROM categories");
        m_picker->RefreshTree();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QCOMPARE(Path(), QString("none"));
    }

private:
    void Create()
    {
        m_pane = std::make_unique<AlertsPane>();
        // A fixed clock keeps whatever the pane derives from the time the same on every run.
        m_pane->setClock([] { return qint64(1000); });
        m_pane->LoadAlertList();
        m_pane->show();
        m_picker = std::make_unique<CategoryPicker>(m_pane.get());
    }
    QTreeWidget* Tree() { return m_picker->findChild<QTreeWidget*>("tvCats"); }
    QString Path() { return m_picker->findChild<QLabel*>("Label2")->text(); }
    void UseSelected() { m_picker->findChild<QPushButton*>("agbUseSelected")->click(); }
    template <typename T>
    T* Pane(const char* name) { return m_pane->findChild<T*>(QLatin1String(name)); }
    // Marks any box that is not an error box, so comparing with the bare text checks the icon too:
    // a warning "X" comes back as "(not an error box) X".
    QStringList Messages()
    {
        QStringList texts;
        for (const SeenMessage& message : m_watcher->messages)
            texts << (message.icon == QMessageBox::Critical ? QString() : QStringLiteral("(not an error box) ")) +
                         message.text;
        return texts;
    }

    // Members are destroyed from the last to the first, which gives the same order as cleanup():
    // picker, pane, watcher, database.
    std::unique_ptr<TemplateDatabase> m_database;
    std::unique_ptr<ModalWatcher> m_watcher;
    std::unique_ptr<AlertsPane> m_pane;
    std::unique_ptr<CategoryPicker> m_picker;
};

QUORVEL_TEST_GUI_MAIN(TestCategoryPicker)
#include "tst_category_picker.moc"

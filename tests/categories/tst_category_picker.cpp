// The category picker over a real database and the real alert editor: the
// lazily loaded tree, the path label, "Use Selected", "[ Select ]", the
// reveal of an alert's category and the refresh after an import.
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "categories/CategoryPicker.h"
#include "storage/SqlQuery.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Writes past the importer, so tests can also make rows that form no proper tree. A category whose
// parent id is its own id is top level.
void addCategory(const QString& id, const QString& parentId, const QString& name)
{
    SqlQuery query;
    sqlExec(query, "INSERT INTO categories (cEBID, cParentID, cName, cToken) VALUES (:S0, :S1, :S2, 'TOKEN')",
            {id, parentId, name});
}

// Top level "Books" (1), "antiques" (2), "Cars" (3); below Books "Fiction"
// (10) and "Art" (11); below Fiction "Crime" (100) and "Poetry" (101).
void addTree()
{
    // Neither level is inserted in name order, and "antiques" is in lower case: a plain byte order
    // would put it after "Cars".
    addCategory("1", "1", "Books");
    addCategory("2", "2", "antiques");
    addCategory("3", "3", "Cars");
    addCategory("10", "1", "Fiction");
    addCategory("11", "1", "Art");
    addCategory("100", "10", "Crime");
    addCategory("101", "10", "Poetry");
}

// Lists the direct children of `parent` in the order shown, or the top level when it is null.
QStringList texts(const QTreeWidget* tree, const QTreeWidgetItem* parent = nullptr)
{
    QStringList texts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
    return texts;
}

// Finds only nodes that are already loaded. A deeper category gives nullptr until the node above
// its parent has been expanded.
QTreeWidgetItem* nodeOf(QTreeWidget* tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (CategoryPicker::nodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

QString storedCategory(qint32 alertId)
{
    // Reads the row from the database and not from the editor, so it proves that a choice was
    // really written.
    SqlQuery query;
    sqlSelect(query, "SELECT category FROM alerts WHERE id=:S0", {alertId});
    return query.text("category");
}
} // namespace

class TestCategoryPicker : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each of its data rows, so no
    // tree, alert or message carries over.
    void init()
    {
        m_database = std::make_unique<TemplateDatabase>();
        QVERIFY(m_database->isOpen());
        // In place before any window exists, so that it sees each message box the test brings up.
        m_watcher = std::make_unique<ModalWatcher>();
    }
    void cleanup()
    {
        // The reverse of the order of creation: the picker was built on the pane, and both work on
        // the database, which therefore goes last.
        m_picker.reset();
        m_pane.reset();
        m_watcher.reset();
        m_database.reset();
    }

    void emptyTable()
    {
        create();
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(shownPath(), QString("none"));
        m_picker->show();
        useSelected();
        QCOMPARE(messages(), QStringList({"You must first select a category to use"}));
        // A refused choice leaves the window open, so the user can still pick something.
        QVERIFY(m_picker->isVisible());
    }

    void topLevelInNameOrderWithOneLevelLoaded()
    {
        addTree();
        create();
        QCOMPARE(m_picker->windowTitle(), QString("Select category"));
        QCOMPARE(texts(tree()), QStringList({"antiques", "Books", "Cars"}));
        // The first node is selected and its path shown.
        QCOMPARE(tree()->currentItem()->text(0), QString("antiques"));
        QCOMPARE(shownPath(), QString("antiques"));
        // Children of the top level are loaded at once, but grandchildren only when their
        // grandparent is expanded: opening Books fills Fiction.
        QTreeWidgetItem* books = nodeOf(tree(), 1);
        QCOMPARE(texts(tree(), books), QStringList({"Art", "Fiction"}));
        QTreeWidgetItem* fiction = nodeOf(tree(), 10);
        QCOMPARE(fiction->childCount(), 0); // two levels down: not yet
        books->setExpanded(true);
        QCOMPARE(texts(tree(), fiction), QStringList({"Crime", "Poetry"}));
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
        addTree();
        create();
        m_picker->show();
        // Loads the children of Fiction; without it nodeOf would not find Poetry (101).
        nodeOf(tree(), 1)->setExpanded(true);
        QTreeWidgetItem* node = nodeOf(tree(), id);
        QVERIFY(node);
        // Poetry is loaded but still hidden under the closed Fiction. Scrolling to an item also
        // expands its parents; without that it would have no rectangle to click in.
        tree()->scrollToItem(node);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(node).center());
        QCOMPARE(shownPath(), path);
    }

    void reveal_data()
    {
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("path");
        QTest::newRow("third level") << "100" << 100 << "Books > Fiction > Crime";
        QTest::newRow("second level") << "11" << 11 << "Books > Art";
        // This case and the three after it expect the node selected at the start, "antiques" (2),
        // to stay selected.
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
        addTree();
        // From 500 the parents lead to 501, 502 and back to 500 without reaching a top level, so
        // the search upwards has to notice the loop and end. No row exists for 601, the parent of
        // 600.
        addCategory("500", "501", "Loop A");
        addCategory("501", "502", "Loop B");
        addCategory("502", "500", "Loop C");
        addCategory("600", "601", "Orphan");
        create();
        m_picker->show();
        m_picker->revealCategory(categoryId);
        QCOMPARE(CategoryPicker::nodeId(tree()->currentItem()), selected);
        QCOMPARE(shownPath(), path);
        // Selecting Crime is not enough: its parent must be open for the user to see it.
        if (selected == 100)
            QVERIFY(nodeOf(tree(), 10)->isExpanded());
    }

    void useSelectedWritesTheOpenAlertAtOnce()
    {
        addTree();
        const qint32 id = insertAlert("Lamps", "lamp");
        create();
        m_pane->openAlert(QString::number(id));
        pane<QRadioButton>("rbUseCategory")->click();
        // Switched off by hand, since the click above may count as an edit. If it is still off at
        // the end, choosing a category did not switch it on.
        m_pane->findChild<QPushButton*>("agbSaveC")->setEnabled(false);
        m_picker->pickForOpenAlert();
        QVERIFY(m_picker->isVisible());
        m_picker->revealCategory("100");
        useSelected();
        QVERIFY(!m_picker->isVisible());
        QCOMPARE(storedCategory(id), QString("100"));
        QCOMPARE(pane<QLabel>("lbCategory")->text(), QString("Crime"));
        QCOMPARE(pane<QLabel>("lbCid")->text(), QString("100"));
        // Written at once; the editor does not count it as a change.
        QVERIFY(!m_pane->findChild<QPushButton*>("agbSaveC")->isEnabled());
        QVERIFY(messages().isEmpty());
    }

    void selectOpensAtTheAlertsCategory()
    {
        addTree();
        AlertFields fields;
        fields.name = "Poems";
        fields.categoryId = "101";
        fields.useCategory = true;
        const qint32 id = insertAlert(fields);
        create();
        m_pane->openAlert(QString::number(id));
        QCOMPARE(pane<QLabel>("lbCategory")->text(), QString("Poetry"));
        // No revealCategory call follows, so the path checked below comes from the alert's stored
        // category alone.
        m_picker->pickForOpenAlert();
        QCOMPARE(shownPath(), QString("Books > Fiction > Poetry"));
    }

    void pickerOpenedForOneAlertWritesThatAlert()
    {
        addTree();
        AlertFields second;
        second.name = "Second";
        second.categoryId = "3";
        const qint32 first = insertAlert("First", "a");
        const qint32 other = insertAlert(second);
        create();
        m_pane->openAlert(QString::number(first));
        m_picker->pickForOpenAlert();
        // The editor moves to another alert while the picker is open. The choice must still go to
        // the alert that the picker was opened for: the first gets 11, the second keeps 3 in the
        // database and on screen.
        m_pane->openAlert(QString::number(other));
        m_picker->revealCategory("11");
        useSelected();
        QCOMPARE(storedCategory(first), QString("11"));
        QCOMPARE(storedCategory(other), QString("3"));
        QCOMPARE(pane<QLabel>("lbCid")->text(), QString("3"));
        QCOMPARE(pane<QLabel>("lbCategory")->text(), QString("Cars"));
    }

    // Ctrl+click takes the selection away but leaves the current item.
    void useSelectedAfterTheSelectionWasTakenAway()
    {
        addTree();
        const qint32 id = insertAlert("Lamps", "lamp");
        create();
        m_pane->openAlert(QString::number(id));
        m_picker->pickForOpenAlert();
        QTreeWidgetItem* cars = nodeOf(tree(), 3);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(cars).center());
        QCOMPARE(shownPath(), QString("Cars"));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          tree()->visualItemRect(cars).center());
        QVERIFY(tree()->selectedItems().isEmpty());
        // The current item outlives the selection, so "Use Selected" cannot rely on it: the alert
        // would get Cars although nothing is marked.
        QCOMPARE(tree()->currentItem(), cars);
        QCOMPARE(shownPath(), QString("Cars")); // with no selection nothing changes
        useSelected();
        QCOMPARE(messages(), QStringList({"You must first select a category to use"}));
        QVERIFY(m_picker->isVisible());
        QCOMPARE(storedCategory(id), QString(""));
        QCOMPARE(pane<QLabel>("lbCategory")->text(), QString(""));
    }

    // Names come from the feed: shown as they are, never as markup.
    void namesAreShownAsPlainText()
    {
        const QString name = "<b>Bold</b> & <img src=\"file:///etc/hostname\">";
        addCategory("1", "1", name);
        const qint32 id = insertAlert("Lamps", "lamp");
        create();
        m_pane->openAlert(QString::number(id));
        m_picker->pickForOpenAlert();
        // No click is needed first: the only category is the first node and so already selected.
        useSelected();
        for (const QLabel* label : {m_picker->findChild<QLabel*>("Label2"), pane<QLabel>("lbCategory")}) {
            QCOMPARE(label->text(), name);
            // A QLabel left on its default format guesses from the text and would render these
            // tags, so the format is checked as well as the text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // And so when the editor opens the alert afresh.
        m_pane->openAlert(QString::number(id));
        QCOMPARE(pane<QLabel>("lbCategory")->text(), name);
    }

    void keepsTheBaseLook()
    {
        create();
        QCOMPARE(m_picker->palette().color(QPalette::Window), QColor(0xB8, 0xD8, 0xEF));
        QCOMPARE(m_picker->findChild<QPushButton*>("agbUseSelected")->palette().color(QPalette::Button),
                 QColor(Qt::white));
    }

    void selectWithoutAnOpenAlert()
    {
        addTree();
        create();
        // The pane is loaded but no alert was opened in it, so there is nothing to write a
        // category to; the message comes in place of the window.
        m_picker->pickForOpenAlert();
        QCOMPARE(messages(), QStringList({"Alert must be saved first"}));
        QVERIFY(!m_picker->isVisible());
    }

    void refreshAfterImport()
    {
        addTree();
        create();
        m_picker->show();
        nodeOf(tree(), 1)->setExpanded(true);
        // Puts the picker in a state the refresh has to clear: visible, with a branch open and a
        // third-level node selected.
        m_picker->revealCategory("100");
        SqlQuery query;
        sqlExec(query, "DELETE FROM categories WHERE cEBID='2'");
        addCategory("4", "4", "Dolls");
        m_picker->refreshTree();
        QVERIFY(!m_picker->isVisible());
        // The deleted row is gone and the added one appears, which shows that the tree is read
        // again from the table. Selection then starts over at the first node, now Books.
        QCOMPARE(texts(tree()), QStringList({"Books", "Cars", "Dolls"}));
        QVERIFY(!nodeOf(tree(), 1)->isExpanded());
        QCOMPARE(shownPath(), QString("Books"));

        sqlExec(query, "DELETE FROM categories");
        m_picker->refreshTree();
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QCOMPARE(shownPath(), QString("none"));
    }

private:
    // Call this after the rows are in place: the tests expect the tree and the alert list to be
    // filled when it returns. The pane comes first because the picker is built on it.
    void create()
    {
        m_pane = std::make_unique<AlertsPane>();
        // A fixed time keeps the pane's behaviour from depending on when the test runs.
        m_pane->setClock([] { return qint64(1000); });
        m_pane->loadAlertList();
        m_pane->show();
        m_picker = std::make_unique<CategoryPicker>(m_pane.get());
    }
    // Widgets are found by object name, so renaming one in the picker makes findChild return null
    // here.
    QTreeWidget* tree() { return m_picker->findChild<QTreeWidget*>("tvCats"); }
    QString shownPath() { return m_picker->findChild<QLabel*>("Label2")->text(); }
    void useSelected() { m_picker->findChild<QPushButton*>("agbUseSelected")->click(); }
    template <typename T>
    T* pane(const char* name)
    {
        return m_pane->findChild<T*>(QLatin1String(name));
    }
    QStringList messages()
    {
        QStringList texts;
        // Messages without the error icon get a prefix, so comparing with the bare text checks the
        // icon too.
        for (const SeenMessage& message : m_watcher->messages)
            texts << (message.icon == QMessageBox::Critical ? QString() : QStringLiteral("(not an error box) "))
                         + message.text;
        return texts;
    }

    // Declared in order of creation, so that default destruction would run in the same order as
    // cleanup().
    std::unique_ptr<TemplateDatabase> m_database;
    std::unique_ptr<ModalWatcher> m_watcher;
    std::unique_ptr<AlertsPane> m_pane;
    std::unique_ptr<CategoryPicker> m_picker;
};

QUORVEL_TEST_GUI_MAIN(TestCategoryPicker)
#include "tst_category_picker.moc"

/*
 * Drives the alert editor of a real AlertsPane largely as a user would, with clicks and key
 * presses, and checks the widgets, the message boxes and what is left in the database. init()
 * opens a database for each test, pane() builds the pane on first use, and cleanup() drops the
 * pane before the database. Windows that open during a click are answered by a ModalWatcher, which
 * has to be alive with its answers set before that click. What was saved is read back with
 * stored() and count(), which query the database directly.
 */
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "alerts/NewAlertDialog.h"
#include "alerts/PriceDropOption.h"
#include "storage/SqlQuery.h"
#include "ui/EditionSkin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace quorvel;
using test::ModalWatcher;

namespace {

// Compared with the message boxes character for character, so the wording here has to follow the
// program's to the letter. The texts for typing and for saving differ, which tells the two checks
// apart.
const QString kSaveFirst = QStringLiteral("Warning!\nFirst, save the open alert.. click 'Save Changes'");
const QString kOneKeywordTyping = QStringLiteral("You can only have one keyword using using mispelling option");
const QString kOneKeywordSave = QStringLiteral("You can only have one keyword using the mispelling option");

// Reads one column of an alert straight from the database, past the pane, so a test sees what was
// saved and not what the editor shows. A missing alert gives "<no row>", which keeps it apart from
// a column that is merely empty.
QString stored(const QString& column, qint32 id)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {id});
    return query.eof() ? QStringLiteral("<no row>") : query.text(column);
}

bool alertStored(qint32 id)
{
    return stored(QStringLiteral("id"), id) != QStringLiteral("<no row>");
}

// Gives the number of rows the statement returns, not a value it selects. Callers therefore select
// a plain column; COUNT(*) would give one row whatever the table holds.
int count(const QString& statement)
{
    SqlQuery query;
    sqlSelect(query, statement);
    return query.rowCount();
}

} // namespace

// Qt Test runs the private slots as tests, once for each data row where a slot has a partner
// ending in _data. The helpers are private but no slots, so they aren't run. child() and list()
// find widgets by object name and type and give null when either doesn't fit, so renaming a
// control in the pane breaks tests here.
class TestAlertEditor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addRefusesOrTakes_data();
    void addRefusesOrTakes();
    void addRefusesANameThatDiffersOnlyInCase_data();
    void addRefusesANameThatDiffersOnlyInCase();
    void addOpensTheNewAlert();
    void emptyEditorTakesNoInput();
    void addWhileUnsavedWarns();
    void newAlertDialogStartsEmptyEachTime();
    void newAlertDialogWearsTheEditionLook();
    void openedAlertIsHighlighted();
    void misspellingsWhileTypingAndOnSave();
    void saveRenameMovesRow();
    void saveRefusesWhatTheDatabaseWouldRefuse();
    void deleteOnlyAlertEmptiesEditor();
    void deleteRemovesTheOpenAlertsRowWhenNamesRepeat();
    void clickOtherRowWhileUnsaved();
    void discardChangesGoesOn();
    void loadShowsStoredValues();
    void loadOfMissingAlertReports();
    void changeRulesFollowSiteAndType();
    void timeWindowListStandsUnderItsLabel();
    void soundLinkMovesNoPriceField();

private:
    AlertsPane& pane();
    QTreeWidget* list() { return pane().findChild<QTreeWidget*>(QStringLiteral("lvAlerts")); }
    template <typename T>
    T* child(const char* name)
    {
        return pane().findChild<T*>(QLatin1String(name));
    }
    QString openedId() { return child<QLabel>("lbAlertID")->text(); }
    bool saveEnabled() { return child<QPushButton>("agbSaveC")->isEnabled(); }
    // Clicks the first row with this name, so the name has to be in the list. The click is only a
    // request: with unsaved changes the pane warns first and may keep the old alert open.
    void open(const QString& name) { test::clickRow(list(), test::rowNamed(list(), name)); }

    std::unique_ptr<test::TemplateDatabase> m_database;
    std::unique_ptr<AlertsPane> m_pane;
};

// Runs before every test and every data row, so each starts with a database object of its own. A
// QVERIFY that fails here makes Qt Test skip the test function itself.
void TestAlertEditor::init()
{
    m_database = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_database->isOpen());
}

// The pane works on the open database, so it has to go first. Resetting it also makes the next
// test's pane() build a new one on the next database.
void TestAlertEditor::cleanup()
{
    m_pane.reset();
    m_database.reset();
}

// Builds the pane on first use and not in init(), because loadAlertList() fills the list at that
// moment: tests insert their rows first and touch the pane afterwards. The clock stands still at
// 1000, which saveRenameMovesRow() finds again as the time of the last check. The pane is shown
// because clickRow() needs a visible list.
AlertsPane& TestAlertEditor::pane()
{
    if (!m_pane) {
        m_pane = std::make_unique<AlertsPane>();
        m_pane->setClock([] { return qint64(1000); });
        m_pane->loadAlertList();
        m_pane->resize(827, 313);
        m_pane->show();
    }
    return *m_pane;
}

// An empty message stands for no box, and an empty addedRow for a name that wasn't taken. The
// icons are held as int because values streamed into a row must have the column's type; the 0 of
// rows without a message is never compared.
void TestAlertEditor::addRefusesOrTakes_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("addedRow");
    const int warning = QMessageBox::Warning;
    const int error = QMessageBox::Critical;
    const QString none;
    QTest::newRow("same name, other letter case")
        << false << "brass LAMPS"
        << "There is an alert with this name already\nPlease try again with another name" << error << none;
    QTest::newRow("wholesale")
        << false << "lamps wholesale"
        << "The word wholesale isn't required when creating an alert\nPlease remove it and try again" << warning
        << none;
    QTest::newRow("-list") << false << "lamps -list"
                           << "The term -list isn't required when creating an alert\nPlease remove it and try again"
                           << warning << none;
    QTest::newRow("blanks only") << false << "   " << none << 0 << none;
    QTest::newRow("dialog cancelled") << true << "" << none << 0 << none;
    // 101 characters is the shortest length over the limit of 100 that the message names.
    QTest::newRow("more than 100 characters")
        << false << QString(101, QLatin1Char('n'))
        << "The alert name is too long\nPlease use at most 100 characters and try again" << warning << none;
    // Together with the refused "lamps wholesale" this shows that the word check minds letter
    // case, while the check for an existing name doesn't: "brass LAMPS" clashes with "Brass
    // Lamps".
    QTest::newRow("Wholesale with a capital") << false << "Wholesale Lamps" << none << 0 << "Wholesale Lamps";
    QTest::newRow("blanks trimmed") << false << "  Desk Lamps  " << none << 0 << "Desk Lamps";
}

void TestAlertEditor::addRefusesOrTakes()
{
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, addedRow);
    test::insertAlert(QStringLiteral("Brass Lamps"), QStringLiteral("brass lamp"));
    // The watcher and its answer must be in place before the click, because the dialog is answered
    // while click() is still running. A nullopt closes the dialog by its close box, and the typed
    // column isn't used then.
    ModalWatcher watcher;
    watcher.answerNameDialog(cancel ? std::nullopt : std::optional<QString>(typed));

    child<QPushButton>("agbAddAlert")->click();

    QCOMPARE(watcher.unansweredNames(), 0);
    // Also catches a dialog that stays open after Enter: with the queue empty, the next poll
    // counts it here and closes it.
    QCOMPARE(watcher.unexpectedWindows, 0);
    if (message.isEmpty()) {
        QVERIFY(watcher.messages.isEmpty());
    } else {
        QCOMPARE(watcher.messages.size(), 1);
        QCOMPARE(watcher.messages[0].text, message);
        QCOMPARE(int(watcher.messages[0].icon), icon);
        QCOMPARE(watcher.messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QStringList expected{QStringLiteral("Brass Lamps")};
    if (!addedRow.isEmpty())
        expected.append(addedRow);
    // The pane keeps its rows in name order without regard to letter case, so the expected names
    // are sorted the same way before the comparison.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(test::rowNames(list()), expected);
    QCOMPARE(count(QStringLiteral("SELECT id FROM alerts")), expected.size());
}

void TestAlertEditor::addRefusesANameThatDiffersOnlyInCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("A to Z") << "Brass Lamps"
                            << "BRASS lamps";
    QTest::newRow("accented Latin") << "Éclair Lots"
                                    << "éclair lots";
    // The typed name ends in the final sigma ς, while lower-casing ΣΟΦΑΣ letter by letter ends in
    // σ. The two become equal once both are case-folded; comparing names lower-cased per letter
    // would let the second one through.
    QTest::newRow("Greek") << "ΣΟΦΑΣ"
                           << "σοφας";
    QTest::newRow("Cyrillic") << "Жук"
                              << "жУК";
    QTest::newRow("Latin beyond Latin-1") << "Ŋoma"
                                          << "ŋOMA";
}

// The database's own comparison folds only A to Z; the names fold over all
// of Unicode, so no two alerts differ only in letter case.
void TestAlertEditor::addRefusesANameThatDiffersOnlyInCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    test::insertAlert(stored, QStringLiteral("lamp"));
    ModalWatcher watcher;
    watcher.answerNameDialog(typed);

    child<QPushButton>("agbAddAlert")->click();

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text,
             QStringLiteral("There is an alert with this name already\nPlease try again with another name"));
    QCOMPARE(int(watcher.messages[0].icon), int(QMessageBox::Critical));
    QCOMPARE(test::rowNames(list()), QStringList{stored});
    QCOMPARE(count(QStringLiteral("SELECT id FROM alerts")), 1);
}

void TestAlertEditor::addOpensTheNewAlert()
{
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Desk Lamps"));
    QSignalSpy results(&pane(), &AlertsPane::resultsRequested);

    child<QPushButton>("agbAddAlert")->click();

    const QTreeWidgetItem* row = test::rowNamed(list(), QStringLiteral("Desk Lamps"));
    QVERIFY(row);
    const qint32 id = row->text(kIdColumn).toInt();
    QVERIFY(id > 0);
    QCOMPARE(stored(QStringLiteral("name"), id), QStringLiteral("Desk Lamps"));
    QCOMPARE(row->text(kKeywordsColumn), QString());
    QCOMPARE(row->text(kStatusColumn), QString());
    QCOMPARE(row->text(kLastCheckColumn), QStringLiteral("0"));
    QCOMPARE(row->text(kIntervalColumn), QString());
    QCOMPARE(openedId(), QString::number(id));
    QCOMPARE(child<QLineEdit>("edName")->text(), QStringLiteral("Desk Lamps"));
    QCOMPARE(child<QComboBox>("cbCountry")->currentText(), QStringLiteral("United States"));
    QVERIFY(!saveEnabled());
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0][0].toString(), QString::number(id));
    // The name is given; the keywords come next.
    QCOMPARE(pane().focusWidget(), child<QLineEdit>("edKeywords"));
}

// With no alert open nothing typed could be kept: the fields take no input
// until an alert is opened, and again none once it is deleted.
void TestAlertEditor::emptyEditorTakesNoInput()
{
    // pcAlertSettings stands for all the controls on its pages, since Qt disables children
    // together with their parent.
    const QStringList fields{QStringLiteral("edName"), QStringLiteral("edKeywords"), QStringLiteral("pcAlertSettings"),
                             QStringLiteral("agbDeleteAlert")};
    // Lists the enabled fields in the order of fields, so an equal list means that every one is
    // enabled and an empty list that none is. A field that differs shows by name in the failure.
    const auto enabledFields = [&] {
        QStringList enabled;
        for (const QString& name : fields) {
            if (pane().findChild<QWidget*>(name)->isEnabled())
                enabled << name;
        }
        return enabled;
    };
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    QCOMPARE(enabledFields(), QStringList());
    QVERIFY(!child<QLineEdit>("edName")->placeholderText().isEmpty());

    open(QStringLiteral("Lamps"));
    QCOMPARE(enabledFields(), fields);
    QCOMPARE(child<QLineEdit>("edName")->placeholderText(), QString());

    ModalWatcher watcher;
    watcher.answerQuestions(QMessageBox::Yes);
    child<QPushButton>("agbDeleteAlert")->click();
    QCOMPARE(enabledFields(), QStringList());
}

void TestAlertEditor::addWhileUnsavedWarns()
{
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    QTest::keyClicks(child<QLineEdit>("edKeywords"), QStringLiteral("s"));
    QVERIFY(saveEnabled());
    ModalWatcher watcher;
    // This name is queued only as a probe: it is still there at the end if the name dialog never
    // opened.
    watcher.answerNameDialog(QStringLiteral("Never asked"));

    child<QPushButton>("agbAddAlert")->click();

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kSaveFirst);
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(watcher.unansweredNames(), 1);
    QCOMPARE(list()->topLevelItemCount(), 1);
}

// The watcher types into the field without clearing it, so text left over from the first opening
// could end up in the second name, as in "FirstSecond".
void TestAlertEditor::newAlertDialogStartsEmptyEachTime()
{
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("First"));
    watcher.answerNameDialog(QStringLiteral("Second"));
    auto* add = child<QPushButton>("agbAddAlert");
    add->click();
    add->click();

    QCOMPARE(watcher.unansweredNames(), 0);
    QCOMPARE(test::rowNames(list()), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    auto* dialog = pane().findChild<QDialog*>(QStringLiteral("TForm6"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New alert name"));
}

// Builds the dialog on its own, without pane or parent, and never shows it, so the look has to
// come from its constructor.
void TestAlertEditor::newAlertDialogWearsTheEditionLook()
{
    const NewAlertDialog dialog;
    QCOMPARE(dialog.palette().color(QPalette::Window), kEditionGrey);
    QVERIFY(dialog.autoFillBackground());
    const auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("agbOK"));
    QVERIFY(ok);
    QCOMPARE(ok->styleSheet(), editionButtonStyleSheet());
}

// Whatever opens an alert, its row is the one highlighted in the list.
void TestAlertEditor::openedAlertIsHighlighted()
{
    // Tries three ways to open an alert in turn: a click on its row, adding a new one, and
    // openAlert() with an id.
    const qint32 apple = test::insertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    const qint32 mango = test::insertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    open(QStringLiteral("Mango"));
    QCOMPARE(list()->currentItem(), test::rowNamed(list(), QStringLiteral("Mango")));

    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Kiwi"));
    child<QPushButton>("agbAddAlert")->click();
    QCOMPARE(list()->currentItem(), test::rowNamed(list(), QStringLiteral("Kiwi")));
    QCOMPARE(list()->selectedItems(), QList<QTreeWidgetItem*>{list()->currentItem()});

    pane().openAlert(QString::number(mango));
    QCOMPARE(list()->currentItem()->text(kIdColumn), QString::number(mango));

    // After a delete the highlight takes the row in the deleted one's place;
    // nothing is opened under the button.
    watcher.answerQuestions(QMessageBox::Yes);
    child<QPushButton>("agbDeleteAlert")->click();
    QCOMPARE(openedId(), QString());
    // The rows were Apple, Kiwi and Mango and the last was deleted, so no row moves up into its
    // place and the highlight falls on the one before it, Kiwi.
    QCOMPARE(list()->currentItem(), test::rowNamed(list(), QStringLiteral("Kiwi")));
    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, QStringLiteral("Delete the alert \"Mango\" and all its results?"));
    QVERIFY(alertStored(apple));
}

// Follows the one-keyword rule of the misspellings option: one word passes, two words warn while
// typing and are refused on save, and a quoted phrase counts as one. A refused save leaves the
// stored keywords as they were.
void TestAlertEditor::misspellingsWhileTypingAndOnSave()
{
    const qint32 id = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    ModalWatcher watcher;
    child<QCheckBox>("cbMisspellings")->click();
    QVERIFY(watcher.messages.isEmpty());
    QVERIFY(saveEnabled());

    auto* keywords = child<QLineEdit>("edKeywords");
    keywords->end(false);
    // Six keys are typed, but the blank raises no warning, because "lamp " is still one word.
    QTest::keyClicks(keywords, QStringLiteral(" shade"));
    QCOMPARE(keywords->text(), QStringLiteral("lamp shade"));
    // Every key that leaves two words warns: s, h, a, d, e.
    QCOMPARE(watcher.messages.size(), 5);
    for (const test::SeenMessage& seen : std::as_const(watcher.messages)) {
        QCOMPARE(seen.text, kOneKeywordTyping);
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    watcher.messages.clear();
    child<QPushButton>("agbSaveC")->click();
    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kOneKeywordSave);
    QVERIFY(saveEnabled());
    QCOMPARE(stored(QStringLiteral("keywords"), id), QStringLiteral("lamp"));

    // Cleared before the phrase is typed, so the check after the save covers the typing as well:
    // even the half-typed phrase, with only its opening quote, must not warn.
    watcher.messages.clear();
    test::typeOver(keywords, QStringLiteral("\"lamp shade\""));
    child<QPushButton>("agbSaveC")->click();
    QVERIFY(watcher.messages.isEmpty());
    QVERIFY(!saveEnabled());
    QCOMPARE(stored(QStringLiteral("keywords"), id), QStringLiteral("\"lamp shade\""));
    QCOMPARE(stored(QStringLiteral("misspellings"), id), QStringLiteral("1"));
    QCOMPARE(test::rowNamed(list(), QStringLiteral("Lamps"))->text(kKeywordsColumn), QStringLiteral("\"lamp shade\""));
}

void TestAlertEditor::saveRenameMovesRow()
{
    const qint32 apple = test::insertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    test::insertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    QCOMPARE(test::rowNames(list()), QStringList({QStringLiteral("Apple"), QStringLiteral("Mango")}));
    open(QStringLiteral("Apple"));
    // Gives the row a status and, from the fixed clock, a last check of 1000, so the checks below
    // can tell that these columns move along with the renamed row.
    pane().showStatus(QStringLiteral("Apple"), apple, QStringLiteral("Fetching data"));

    test::typeOver(child<QLineEdit>("edName"), QStringLiteral("Zebra"));
    QVERIFY(saveEnabled());
    QCOMPARE(child<QLabel>("lbAlertname")->text(), QStringLiteral("Apple"));
    child<QPushButton>("agbSaveC")->click();

    QCOMPARE(test::rowNames(list()), QStringList({QStringLiteral("Mango"), QStringLiteral("Zebra")}));
    const QTreeWidgetItem* moved = test::rowNamed(list(), QStringLiteral("Zebra"));
    QCOMPARE(moved->text(kIdColumn), QString::number(apple));
    QCOMPARE(moved->text(kStatusColumn), QStringLiteral("Fetching data"));
    QCOMPARE(moved->text(kLastCheckColumn), QStringLiteral("1000"));
    QCOMPARE(moved->text(kIntervalColumn), QStringLiteral("0"));
    QCOMPARE(child<QLabel>("lbAlertname")->text(), QStringLiteral("Zebra"));
    QCOMPARE(stored(QStringLiteral("name"), apple), QStringLiteral("Zebra"));
    QCOMPARE(stored(QStringLiteral("country"), apple), QStringLiteral("United States"));
    QVERIFY(!saveEnabled());
}

void TestAlertEditor::saveRefusesWhatTheDatabaseWouldRefuse()
{
    const qint32 id = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    ModalWatcher watcher;

    test::typeOver(child<QLineEdit>("edName"), QString());
    child<QPushButton>("agbSaveC")->click();
    // The name is put back before the keywords are blanked, so the second refusal can only be
    // about the keywords.
    test::typeOver(child<QLineEdit>("edName"), QStringLiteral("Lamps"));
    test::typeOver(child<QLineEdit>("edKeywords"), QStringLiteral("   "));
    child<QPushButton>("agbSaveC")->click();

    QCOMPARE(watcher.messages.size(), 2);
    QCOMPARE(watcher.messages[0].text, QStringLiteral("You must enter a name for the alert"));
    QCOMPARE(watcher.messages[1].text, QStringLiteral("You must enter keyword(s) to search for"));
    QCOMPARE(watcher.messages[1].icon, QMessageBox::Critical);
    QVERIFY(saveEnabled());
    QCOMPARE(test::rowNames(list()), QStringList{QStringLiteral("Lamps")});
    QCOMPARE(stored(QStringLiteral("keywords"), id), QStringLiteral("lamp"));
}

// Each of the side tables gets one row for the deleted alert and one for another parent, so a
// count of 1 afterwards means that one row went and one stayed. A count of 0 would show a delete
// that reaches too far, a count of 2 one that misses the table.
void TestAlertEditor::deleteOnlyAlertEmptiesEditor()
{
    const qint32 id = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    SqlQuery query;
    const QString insertItem = QStringLiteral("INSERT into auctions (parent, ebayid, status) VALUES (:S0, :S1, :S2)");
    sqlExec(query, insertItem, {id, QStringLiteral("111"), QStringLiteral("new")});
    sqlExec(query, insertItem, {id + 1, QStringLiteral("222"), QStringLiteral("new")});
    // What price drops keep for it, and for another alert.
    const qint32 other = id + 100;
    QVERIFY(sqlExec(query, QStringLiteral("CREATE TABLE item_first_seen (alert INTEGER NOT NULL, ebayid TEXT NOT "
                                          "NULL, price TEXT, currency TEXT, seen TEXT, told TEXT, kind TEXT)")));
    const QString insertPrice = QStringLiteral("INSERT INTO item_first_seen (alert, ebayid) VALUES (:S0, :S1)");
    QVERIFY(sqlExec(query, insertPrice, {id, QStringLiteral("111")}));
    QVERIFY(sqlExec(query, insertPrice, {other, QStringLiteral("333")}));
    setPriceDropsOn(id, true);
    setPriceDropsOn(other, true);
    // What its filters, its lots' details and its watched auctions keep.
    for (const auto& [table, column] : {std::pair{"alert_filters", "alert"}, std::pair{"auction_details", "parent"},
                                        std::pair{"watched_items", "alert"}}) {
        QVERIFY(
            sqlExec(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, ebayid TEXT)").arg(table, column)));
        const QString insert = QStringLiteral("INSERT INTO %1 (%2, ebayid) VALUES (:S0, :S1)").arg(table, column);
        QVERIFY(sqlExec(query, insert, {id, QStringLiteral("111")}));
        QVERIFY(sqlExec(query, insert, {other, QStringLiteral("333")}));
    }
    open(QStringLiteral("Lamps"));
    // Unsaved text must neither block the delete nor outlive it. The add further down would meet
    // the save warning if the pane still counted this text as unsaved.
    test::typeOver(child<QLineEdit>("edKeywords"), QStringLiteral("unsaved"));
    QSignalSpy reset(&pane(), &AlertsPane::resultsReset);

    {
        // The inner scope ends this watcher before the next one is made, so two timers never
        // compete for a window.
        ModalWatcher yes;
        yes.answerQuestions(QMessageBox::Yes);
        child<QPushButton>("agbDeleteAlert")->click();
    }

    QCOMPARE(list()->topLevelItemCount(), 0);
    QCOMPARE(openedId(), QString());
    QCOMPARE(child<QLabel>("lbAlertname")->text(), QString());
    QCOMPARE(child<QLineEdit>("edName")->text(), QString());
    QCOMPARE(child<QLineEdit>("edKeywords")->text(), QString());
    QVERIFY(!saveEnabled());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(count(QStringLiteral("SELECT id FROM alerts")), 0);
    QCOMPARE(count(QStringLiteral("SELECT id FROM auctions")), 1);
    QCOMPARE(count(QStringLiteral("SELECT ebayid FROM item_first_seen")), 1);
    for (const char* table : {"alert_filters", "auction_details", "watched_items"})
        QCOMPARE(count(QStringLiteral("SELECT ebayid FROM %1").arg(table)), 1);
    QVERIFY(!priceDropsOn(id));
    QVERIFY(priceDropsOn(other));

    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Fresh"));
    child<QPushButton>("agbAddAlert")->click();
    QVERIFY(watcher.messages.isEmpty());
    QCOMPARE(test::rowNames(list()), QStringList{QStringLiteral("Fresh")});
    QCOMPARE(child<QLineEdit>("edName")->text(), QStringLiteral("Fresh"));
}

void TestAlertEditor::deleteRemovesTheOpenAlertsRowWhenNamesRepeat()
{
    const qint32 first = test::insertAlert(QStringLiteral("Twin"), QStringLiteral("one"));
    const qint32 second = test::insertAlert(QStringLiteral("Other"), QStringLiteral("two"));
    open(QStringLiteral("Other"));
    // Saving accepts a name that another alert has, which gives two rows called Twin. From here
    // only the id tells them apart, so the delete has to find its row by id.
    test::typeOver(child<QLineEdit>("edName"), QStringLiteral("Twin"));
    child<QPushButton>("agbSaveC")->click();
    QCOMPARE(test::rowNames(list()), QStringList({QStringLiteral("Twin"), QStringLiteral("Twin")}));
    QCOMPARE(openedId(), QString::number(second));

    ModalWatcher watcher;
    watcher.answerQuestions(QMessageBox::Yes);
    child<QPushButton>("agbDeleteAlert")->click();

    QCOMPARE(list()->topLevelItemCount(), 1);
    QCOMPARE(list()->topLevelItem(0)->text(kIdColumn), QString::number(first));
    QCOMPARE(list()->currentItem(), list()->topLevelItem(0));
    QCOMPARE(openedId(), QString());
    QVERIFY(alertStored(first));
}

void TestAlertEditor::clickOtherRowWhileUnsaved()
{
    const qint32 apple = test::insertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    const qint32 mango = test::insertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    open(QStringLiteral("Apple"));
    QCOMPARE(openedId(), QString::number(apple));
    QTest::keyClicks(child<QLineEdit>("edKeywords"), QStringLiteral(" pie"));
    ModalWatcher watcher;

    open(QStringLiteral("Mango"));

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kSaveFirst);
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(openedId(), QString::number(apple));
    QCOMPARE(child<QLineEdit>("edKeywords")->text(), QStringLiteral("apple pie"));
    QVERIFY(saveEnabled());

    // Once the edit is saved the same click goes through; the count stays at 1, so no second
    // warning came.
    child<QPushButton>("agbSaveC")->click();
    open(QStringLiteral("Mango"));
    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(openedId(), QString::number(mango));
}

// The warning's "Discard changes" drops them and goes on: the clicked alert
// opens, the dropped text stays out of the database.
void TestAlertEditor::discardChangesGoesOn()
{
    const qint32 apple = test::insertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    const qint32 mango = test::insertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    open(QStringLiteral("Apple"));
    QTest::keyClicks(child<QLineEdit>("edKeywords"), QStringLiteral(" pie"));
    ModalWatcher watcher;
    // poll() compares captions exactly, so this has to be the button's full caption. Without a
    // match the box would be answered as if no caption had been set.
    watcher.answerWithButton(QStringLiteral("Discard changes"));

    open(QStringLiteral("Mango"));

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kSaveFirst);
    QCOMPARE(openedId(), QString::number(mango));
    QVERIFY(!saveEnabled());
    QCOMPARE(stored(QStringLiteral("keywords"), apple), QStringLiteral("apple"));
}

void TestAlertEditor::loadShowsStoredValues()
{
    const qint32 id = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"), true, 3);
    SqlQuery query;
    // The row gets values that the editor has to translate or put up with: numbers for list
    // entries, a country in lower case and a maximum price that is no number.
    sqlExec(query,
            QStringLiteral("UPDATE alerts SET searchtype=1, startedwithin=6, country='united kingdom', "
                           "category='37903', usecategory=1, audio=1, minPrice='1,5', maxPrice='abc' WHERE id=:S0"),
            {id});
    // The alert stores only the category's number; the name shown beside it comes from this table.
    sqlExec(query,
            QStringLiteral("INSERT into categories (cEBID, cName, cParentID, cToken) VALUES ('37903', 'Desk Lamps', "
                           "'20081', 'TOKEN0000001')"));
    open(QStringLiteral("Lamps"));

    QCOMPARE(child<QComboBox>("cbSearchType")->currentText(), QStringLiteral("Buy It Now"));
    QCOMPARE(child<QComboBox>("cbStartedWithin")->currentText(), QStringLiteral("Anytime"));
    QCOMPARE(child<QComboBox>("cbCountry")->currentText(), QStringLiteral("United Kingdom"));
    QCOMPARE(child<QComboBox>("cbTimer")->currentText(), QStringLiteral("45 Minutes"));
    QVERIFY(child<QCheckBox>("cbAutoMode")->isChecked());
    QCOMPARE(child<QLabel>("lbCid")->text(), QStringLiteral("37903"));
    QCOMPARE(child<QLabel>("lbCategory")->text(), QStringLiteral("Desk Lamps"));
    QVERIFY(child<QLabel>("lbCategory")->isEnabled());
    // isHidden() reads the label's own state, whereas isVisible() would also need its tab page to
    // be in front.
    QVERIFY(!child<QLabel>("lbConfig")->isHidden());
    QCOMPARE(child<QLineEdit>("edMaxPrice")->text(), QStringLiteral("abc"));
    // Loading shows the option states that go with the stored values, but
    // leaves nothing to save.
    QCOMPARE(child<QLabel>("lbStartedWithin")->text(), QStringLiteral("Started Within"));
    QVERIFY(child<QComboBox>("cbTimer")->isEnabled());
    QVERIFY(!saveEnabled());

    child<QCheckBox>("cbAudio")->click();
    QVERIFY(child<QLabel>("lbConfig")->isHidden());
    QVERIFY(saveEnabled());
    child<QPushButton>("agbSaveC")->click();
    // Saving writes the country back in the list's own spelling, so "united kingdom" has become
    // "United Kingdom".
    QCOMPARE(stored(QStringLiteral("country"), id), QStringLiteral("United Kingdom"));
    QCOMPARE(stored(QStringLiteral("audio"), id), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("category"), id), QStringLiteral("37903"));
    // The row holds the interval in milliseconds: 45 minutes are 45 × 60 × 1000 = 2700000.
    QCOMPARE(test::rowNamed(list(), QStringLiteral("Lamps"))->text(kIntervalColumn), QStringLiteral("2700000"));
}

// No alert has the id 9999 here. The failed load must leave the editor alone, so the alert opened
// before keeps its id and name on show.
void TestAlertEditor::loadOfMissingAlertReports()
{
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    const QString openId = openedId();
    ModalWatcher watcher;

    pane().openAlert(QStringLiteral("9999"));

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, QStringLiteral("Error!\nUnable to locate that alert, try again"));
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(openedId(), openId);
    QCOMPARE(child<QLineEdit>("edName")->text(), QStringLiteral("Lamps"));
}

// Checks rules that tie controls together: categories are on offer for the United States but not
// for the United Kingdom, and the interval list needs automatic mode to be on.
void TestAlertEditor::changeRulesFollowSiteAndType()
{
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    auto* tabs = child<QTabWidget>("pcAlertSettings");
    auto* categories = child<QWidget>("tsCategories");
    // A widget takes the focus only once it is visible, so the page with the lists comes to the
    // front first.
    tabs->setCurrentWidget(child<QWidget>("tsGeneral"));

    auto* site = child<QComboBox>("cbCountry");
    site->setFocus();
    QTest::keyClick(site, Qt::Key_Up); // the entry just above "United States"
    QCOMPARE(site->currentText(), QStringLiteral("United Kingdom"));
    QVERIFY(!child<QLabel>("lbCategoryNote")->isHidden());
    QVERIFY(!tabs->isTabEnabled(tabs->indexOf(categories)));
    QVERIFY(!child<QLabel>("Label6")->isEnabled());
    QVERIFY(saveEnabled());

    auto* type = child<QComboBox>("cbSearchType");
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(child<QLabel>("lbStartedWithin")->text(), QStringLiteral("Started Within"));
    QTest::keyClick(site, Qt::Key_Down);
    QVERIFY(child<QLabel>("lbCategoryNote")->isHidden());
    QVERIFY(tabs->isTabEnabled(tabs->indexOf(categories)));

    auto* interval = child<QComboBox>("cbTimer");
    QVERIFY(!interval->isEnabled());
    child<QCheckBox>("cbAutoMode")->click();
    QVERIFY(interval->isEnabled());
}

void TestAlertEditor::timeWindowListStandsUnderItsLabel()
{
    auto* tabs = child<QTabWidget>("pcAlertSettings");
    QWidget* page = child<QWidget>("tsGeneral");
    tabs->setCurrentWidget(page);
    // The layout gives the widgets their final places when the window is shown, so positions are
    // read only after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&pane()));
    // geometry() is relative to the parent widget, so the comparisons make sense only for widgets
    // that stand on one page.
    const QRect label = child<QLabel>("lbStartedWithin")->geometry();
    const QRect list = child<QComboBox>("cbStartedWithin")->geometry();
    QCOMPARE(child<QLabel>("lbStartedWithin")->parentWidget(), page);
    QVERIFY2(label.bottom() < list.top(), "the list stands beside its label, not under it");
    QVERIFY(qAbs(label.left() - list.left()) <= 2);
    // The eBay Site row follows under the list.
    QVERIFY(list.bottom() < child<QComboBox>("cbCountry")->geometry().top());
}

// Turning the sound on shows a link on the same page as the price fields. Showing and hiding it
// must not shift them, so their places are noted before the first click.
void TestAlertEditor::soundLinkMovesNoPriceField()
{
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    open(QStringLiteral("Lamps"));
    child<QTabWidget>("pcAlertSettings")->setCurrentWidget(child<QWidget>("tsMisc"));
    QVERIFY(QTest::qWaitForWindowExposed(&pane()));
    auto* minPrice = child<QLineEdit>("edMinPrice");
    auto* maxPrice = child<QLineEdit>("edMaxPrice");
    const QRect minBefore = minPrice->geometry();
    const QRect maxBefore = maxPrice->geometry();

    child<QCheckBox>("cbAudio")->click();
    QVERIFY(child<QWidget>("lbConfig")->isVisible());
    // Qt lays widgets out again through posted events, so these are run first; without this the
    // old geometry could be compared and a shift would go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(minPrice->geometry(), minBefore);
    QCOMPARE(maxPrice->geometry(), maxBefore);

    child<QCheckBox>("cbAudio")->click();
    QVERIFY(!child<QWidget>("lbConfig")->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(minPrice->geometry(), minBefore);
}

// The class with Q_OBJECT is declared in a .cpp, so moc's output has to be included at the end of
// the same file.
QUORVEL_TEST_GUI_MAIN(TestAlertEditor)
#include "tst_alerteditor.moc"

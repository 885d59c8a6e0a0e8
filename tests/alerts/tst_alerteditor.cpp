/*
 * Checks the alert editor from the outside: rows are put into the database, the pane is worked
 * through child widgets found by object name, and then list, fields and stored rows are compared.
 * Pane() builds the pane on first use, so rows inserted before that are in the list it loads. A
 * ModalWatcher must exist before a click that opens a message box or the name dialog, because such
 * a click returns only after the window has closed.
 */
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "alerts/NewAlertDialog.h"
#include "ui/EditionSkin.h"
#include "storage/Sql.h"

#include "PaneFixture.h"
#include "TempHome.h"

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

const QString kSaveFirst = QStringLiteral("Warning!\nFirst, save the open alert.. click 'Save Changes'");
// The wording differs between the check made while typing and the one made on saving, so a test
// can tell which of them spoke.
const QString kOneKeywordTyping = QStringLiteral("You can only have one keyword using using mispelling option");
const QString kOneKeywordSave = QStringLiteral("You can only have one keyword using the mispelling option");

// Reads one column of an alert as text. A missing row gives a text of its own, so a failed
// comparison shows it apart from an empty value.
QString Stored(const QString& column, qint32 id)
{
    SqlQuery query;
    SqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {id});
    return query.eof() ? QStringLiteral("<no row>") : query.text(column);
}

// Counts the rows that a statement returns, so callers select ids and not COUNT(*), which would
// always give one row.
int Count(const QString& statement)
{
    SqlQuery query;
    SqlSelect(query, statement);
    return query.rowCount();
}

} // namespace

// Qt Test runs init before and cleanup after each test function, and for functions with a _data
// partner once per data row, so no row sees alerts left by another.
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
    void loadShowsStoredValues();
    void loadOfMissingAlertReports();
    void changeRulesFollowSiteAndType();
    void timeWindowListStandsUnderItsLabel();
    void soundLinkMovesNoPriceField();

private:
    AlertsPane& Pane();
    // Goes through Pane(), so even asking for the list builds and loads the pane.
    QTreeWidget* List() { return Pane().findChild<QTreeWidget*>(QStringLiteral("lvAlerts")); }
    template <typename T>
    T* Child(const char* name) { return Pane().findChild<T*>(QLatin1String(name)); }
    QString OpenId() { return Child<QLabel>("lbAlertID")->text(); }
    bool SaveEnabled() { return Child<QPushButton>("agbSaveC")->isEnabled(); }
    // Opens an alert the way a user does. The name must be in the list already, and where it
    // repeats the first such row is clicked.
    void Open(const QString& name) { test::ClickRow(List(), test::RowNamed(List(), name)); }

    std::unique_ptr<test::TemplateDatabase> m_database;
    std::unique_ptr<AlertsPane> m_pane;
};

void TestAlertEditor::init()
{
    m_database = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_database->isOpen());
}

void TestAlertEditor::cleanup()
{
    // The pane goes first, while the database it was loaded from is still open.
    m_pane.reset();
    m_database.reset();
}

// Builds the pane once per test and returns the same one afterwards. The list is loaded only here,
// so a row inserted later with InsertAlert does not appear by itself.
AlertsPane& TestAlertEditor::Pane()
{
    if (!m_pane) {
        m_pane = std::make_unique<AlertsPane>();
        // A fixed clock makes times exact: saveRenameMovesRow expects "1000" as the last check.
        m_pane->setClock([] { return qint64(1000); });
        m_pane->LoadAlertList();
        m_pane->resize(827, 313);
        // Shown because the tests click at row positions and some need focus or a finished layout.
        m_pane->show();
    }
    return *m_pane;
}

// An empty message means that no box may appear, and the icon is then not compared. An empty
// addedRow means that the list must stay as it was.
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
        << false << "brass LAMPS" << "There is an alert with this name already\nPlease try again with another name"
        << error << none;
    QTest::newRow("wholesale") << false << "lamps wholesale"
                               << "The word wholesale isn't required when creating an alert\nPlease remove it and try again"
                               << warning << none;
    QTest::newRow("-list") << false << "lamps -list"
                           << "The term -list isn't required when creating an alert\nPlease remove it and try again"
                           << warning << none;
    // Refused without a word: neither a message nor a new row.
    QTest::newRow("blanks only") << false << "   " << none << 0 << none;
    QTest::newRow("dialog cancelled") << true << "" << none << 0 << none;
    // One character more than the 100 that the message allows.
    QTest::newRow("more than 100 characters")
        << false << QString(101, QLatin1Char('n'))
        << "The alert name is too long\nPlease use at most 100 characters and try again" << warning << none;
    // The same word as in the "wholesale" row, but accepted because of its capital: this check
    // minds letter case, while the one for names already taken does not.
    QTest::newRow("Wholesale with a capital") << false << "Wholesale Lamps" << none << 0 << "Wholesale Lamps";
    // The row must carry the trimmed name, not the text as typed.
    QTest::newRow("blanks trimmed") << false << "  Desk Lamps  " << none << 0 << "Desk Lamps";
}

void TestAlertEditor::addRefusesOrTakes()
{
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QString, addedRow);
    // Present for every data row, so the list never starts empty and the first data row has a name
    // to collide with.
    test::InsertAlert(QStringLiteral("Brass Lamps"), QStringLiteral("brass lamp"));
    ModalWatcher watcher;
    // No name makes the watcher close the dialog by its close box, which stands for cancelling.
    watcher.answerNameDialog(cancel ? std::nullopt : std::optional<QString>(typed));

    Child<QPushButton>("agbAddAlert")->click();

    // Zero shows that the dialog really opened and took its answer; without this, a button that
    // does nothing would pass the rows that expect no change.
    QCOMPARE(watcher.unansweredNames(), 0);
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
    // The list is kept in name order whatever the order of adding, so the expected names are
    // sorted too.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(test::RowNames(List()), expected);
    // The table is counted as well, so an alert that reached only the list or only the database is
    // noticed.
    QCOMPARE(Count(QStringLiteral("SELECT id FROM alerts")), expected.size());
}

void TestAlertEditor::addRefusesANameThatDiffersOnlyInCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("A to Z") << "Brass Lamps" << "BRASS lamps";
    QTest::newRow("accented Latin") << "Éclair Lots" << "éclair lots";
    // The typed name ends in the final form of sigma. Lowering the stored name letter by letter
    // would end in the ordinary form and miss the match; case folding maps both forms to one
    // letter.
    QTest::newRow("Greek") << "ΣΟΦΑΣ" << "σοφας";
    QTest::newRow("Cyrillic") << "Жук" << "жУК";
    // These letters lie outside Latin-1, so folding that stops at accented Western letters would
    // let the name through.
    QTest::newRow("Latin beyond Latin-1") << "Ŋoma" << "ŋOMA";
}

// The database's own comparison folds only A to Z; the names fold over all
// of Unicode, so no two alerts differ only in letter case.
void TestAlertEditor::addRefusesANameThatDiffersOnlyInCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    test::InsertAlert(stored, QStringLiteral("lamp"));
    ModalWatcher watcher;
    watcher.answerNameDialog(typed);

    Child<QPushButton>("agbAddAlert")->click();

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text,
             QStringLiteral("There is an alert with this name already\nPlease try again with another name"));
    QCOMPARE(int(watcher.messages[0].icon), int(QMessageBox::Critical));
    // The stored spelling stays; the refused one must not replace it.
    QCOMPARE(test::RowNames(List()), QStringList{stored});
    QCOMPARE(Count(QStringLiteral("SELECT id FROM alerts")), 1);
}

void TestAlertEditor::addOpensTheNewAlert()
{
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Desk Lamps"));
    // Pane() is evaluated first, so whatever loading the list emits is over before the spy starts
    // to count.
    QSignalSpy results(&Pane(), &AlertsPane::resultsRequested);

    Child<QPushButton>("agbAddAlert")->click();

    const QTreeWidgetItem* row = test::RowNamed(List(), QStringLiteral("Desk Lamps"));
    QVERIFY(row);
    // The id comes from the list and is then used to read the table, which ties the row to its
    // stored alert. Text that is no number would give 0 and fail the next check.
    const qint32 id = row->text(kIdColumn).toInt();
    QVERIFY(id > 0);
    QCOMPARE(Stored(QStringLiteral("name"), id), QStringLiteral("Desk Lamps"));
    QCOMPARE(row->text(kKeywordsColumn), QString());
    QCOMPARE(row->text(kStatusColumn), QString());
    // A new alert has never been checked, which the list holds as "0" and not as an empty cell.
    QCOMPARE(row->text(kLastCheckColumn), QStringLiteral("0"));
    QCOMPARE(row->text(kIntervalColumn), QString());
    QCOMPARE(OpenId(), QString::number(id));
    QCOMPARE(Child<QLineEdit>("edName")->text(), QStringLiteral("Desk Lamps"));
    QCOMPARE(Child<QComboBox>("cbCountry")->currentText(), QStringLiteral("United States"));
    QVERIFY(!SaveEnabled());
    // Adding asks for the new alert's results exactly once, with its id as the argument.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0][0].toString(), QString::number(id));
}

void TestAlertEditor::addWhileUnsavedWarns()
{
    test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    // One more key in the keywords is enough to make the open alert unsaved.
    QTest::keyClicks(Child<QLineEdit>("edKeywords"), QStringLiteral("s"));
    QVERIFY(SaveEnabled());
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Never asked"));

    Child<QPushButton>("agbAddAlert")->click();

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kSaveFirst);
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Warning);
    // The answer is still queued, so the warning came instead of the name dialog and not after it.
    QCOMPARE(watcher.unansweredNames(), 1);
    QCOMPARE(List()->topLevelItemCount(), 1);
}

void TestAlertEditor::newAlertDialogStartsEmptyEachTime()
{
    // The watcher types without clearing the field. Had the dialog kept its earlier text, the
    // second alert would not be called just "Second" but something like "FirstSecond".
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("First"));
    watcher.answerNameDialog(QStringLiteral("Second"));
    auto* add = Child<QPushButton>("agbAddAlert");
    add->click();
    add->click();

    QCOMPARE(watcher.unansweredNames(), 0);
    QCOMPARE(test::RowNames(List()), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    // Found after both clicks, so the dialog stays a child of the pane once it has closed.
    auto* dialog = Pane().findChild<QDialog*>(QStringLiteral("TForm6"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New alert name"));
}

void TestAlertEditor::newAlertDialogWearsTheEditionLook()
{
    // Built without the pane, so the look has to come from the dialog itself.
    const NewAlertDialog dialog;
    QCOMPARE(dialog.palette().color(QPalette::Window), kEditionGrey);
    QVERIFY(dialog.autoFillBackground());
    const auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("agbOK"));
    QVERIFY(ok);
    QCOMPARE(ok->styleSheet(), EditionButtonStyleSheet());
}

// Whatever opens an alert, its row is the one highlighted in the list.
void TestAlertEditor::openedAlertIsHighlighted()
{
    const qint32 apple = test::InsertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    const qint32 mango = test::InsertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    // Four ways of opening follow: a click, adding, OpenAlert with an id, and the deletion of the
    // open alert.
    Open(QStringLiteral("Mango"));
    QCOMPARE(List()->currentItem(), test::RowNamed(List(), QStringLiteral("Mango")));

    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Kiwi"));
    Child<QPushButton>("agbAddAlert")->click();
    QCOMPARE(List()->currentItem(), test::RowNamed(List(), QStringLiteral("Kiwi")));
    // A tree's current item and its selection are separate things; this makes sure Mango did not
    // stay selected beside Kiwi.
    QCOMPARE(List()->selectedItems(), QList<QTreeWidgetItem*>{List()->currentItem()});

    Pane().OpenAlert(QString::number(mango));
    QCOMPARE(List()->currentItem()->text(kIdColumn), QString::number(mango));

    // Mango is open and goes; Apple and Kiwi remain, and the editor must move to Apple together
    // with the highlight.
    Child<QPushButton>("agbDeleteAlert")->click();
    QCOMPARE(OpenId(), QString::number(apple));
    QCOMPARE(List()->currentItem()->text(kIdColumn), QString::number(apple));
    QVERIFY(watcher.messages.isEmpty());
}

void TestAlertEditor::misspellingsWhileTypingAndOnSave()
{
    const qint32 id = test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    ModalWatcher watcher;
    // Ticked while the keywords are the single word "lamp", so nothing is wrong yet and no box may
    // appear.
    Child<QCheckBox>("cbMisspellings")->click();
    QVERIFY(watcher.messages.isEmpty());
    QVERIFY(SaveEnabled());

    auto* keywords = Child<QLineEdit>("edKeywords");
    keywords->end(false);
    // Six keys but five warnings: after the space the text is "lamp ", which is still one word.
    QTest::keyClicks(keywords, QStringLiteral(" shade"));
    QCOMPARE(keywords->text(), QStringLiteral("lamp shade"));
    // Every key that leaves two words warns: s, h, a, d, e.
    QCOMPARE(watcher.messages.size(), 5);
    for (const test::SeenMessage& seen : std::as_const(watcher.messages)) {
        QCOMPARE(seen.text, kOneKeywordTyping);
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    watcher.messages.clear();
    // A refused save gives its own message, leaves the alert unsaved and does not touch the stored
    // "lamp".
    Child<QPushButton>("agbSaveC")->click();
    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kOneKeywordSave);
    QVERIFY(SaveEnabled());
    QCOMPARE(Stored(QStringLiteral("keywords"), id), QStringLiteral("lamp"));

    watcher.messages.clear();
    // A quoted phrase counts as one keyword. The messages were cleared before the typing, so the
    // half-typed phrase, with its closing quote still to come, must not warn either.
    test::TypeOver(keywords, QStringLiteral("\"lamp shade\""));
    Child<QPushButton>("agbSaveC")->click();
    QVERIFY(watcher.messages.isEmpty());
    QVERIFY(!SaveEnabled());
    QCOMPARE(Stored(QStringLiteral("keywords"), id), QStringLiteral("\"lamp shade\""));
    QCOMPARE(Stored(QStringLiteral("misspellings"), id), QStringLiteral("1"));
    QCOMPARE(test::RowNamed(List(), QStringLiteral("Lamps"))->text(kKeywordsColumn), QStringLiteral("\"lamp shade\""));
}

void TestAlertEditor::saveRenameMovesRow()
{
    const qint32 apple = test::InsertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    test::InsertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    QCOMPARE(test::RowNames(List()), QStringList({QStringLiteral("Apple"), QStringLiteral("Mango")}));
    Open(QStringLiteral("Apple"));
    // Fills the status and last-check cells, so that the test can see whether they travel with the
    // row when it moves.
    Pane().ShowStatus(QStringLiteral("Apple"), apple, QStringLiteral("Fetching data"));

    test::TypeOver(Child<QLineEdit>("edName"), QStringLiteral("Zebra"));
    QVERIFY(SaveEnabled());
    // The heading keeps the saved name while the field already shows the new one; it changes only
    // after the save below.
    QCOMPARE(Child<QLabel>("lbAlertname")->text(), QStringLiteral("Apple"));
    Child<QPushButton>("agbSaveC")->click();

    // "Zebra" sorts behind "Mango", so the renamed row has to change places and not just its text.
    QCOMPARE(test::RowNames(List()), QStringList({QStringLiteral("Mango"), QStringLiteral("Zebra")}));
    const QTreeWidgetItem* moved = test::RowNamed(List(), QStringLiteral("Zebra"));
    // The same id shows that the alert was renamed and not replaced by a new one.
    QCOMPARE(moved->text(kIdColumn), QString::number(apple));
    QCOMPARE(moved->text(kStatusColumn), QStringLiteral("Fetching data"));
    QCOMPARE(moved->text(kLastCheckColumn), QStringLiteral("1000"));
    QCOMPARE(moved->text(kIntervalColumn), QStringLiteral("0"));
    QCOMPARE(Child<QLabel>("lbAlertname")->text(), QStringLiteral("Zebra"));
    QCOMPARE(Stored(QStringLiteral("name"), apple), QStringLiteral("Zebra"));
    QCOMPARE(Stored(QStringLiteral("country"), apple), QStringLiteral("United States"));
    QVERIFY(!SaveEnabled());
}

void TestAlertEditor::saveRefusesWhatTheDatabaseWouldRefuse()
{
    const qint32 id = test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    ModalWatcher watcher;

    // Each save breaks one rule. The name is put back before the second, so that only the blank
    // keywords are left to refuse.
    test::TypeOver(Child<QLineEdit>("edName"), QString());
    Child<QPushButton>("agbSaveC")->click();
    test::TypeOver(Child<QLineEdit>("edName"), QStringLiteral("Lamps"));
    test::TypeOver(Child<QLineEdit>("edKeywords"), QStringLiteral("   "));
    Child<QPushButton>("agbSaveC")->click();

    QCOMPARE(watcher.messages.size(), 2);
    QCOMPARE(watcher.messages[0].text, QStringLiteral("You must enter a name for the alert"));
    QCOMPARE(watcher.messages[1].text, QStringLiteral("You must enter keyword(s) to search for"));
    QCOMPARE(watcher.messages[1].icon, QMessageBox::Critical);
    // A refused save must keep the alert unsaved, with list and table as they were.
    QVERIFY(SaveEnabled());
    QCOMPARE(test::RowNames(List()), QStringList{QStringLiteral("Lamps")});
    QCOMPARE(Stored(QStringLiteral("keywords"), id), QStringLiteral("lamp"));
}

void TestAlertEditor::deleteOnlyAlertEmptiesEditor()
{
    const qint32 id = test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    SqlQuery query;
    const QString insertItem = QStringLiteral("INSERT into auctions (parent, ebayid, status) VALUES (:S0, :S1, :S2)");
    // One item belongs to the alert and one to the next id. The count of one further down shows
    // that deleting an alert does not sweep away the items of others.
    SqlExec(query, insertItem, {id, QStringLiteral("111"), QStringLiteral("new")});
    SqlExec(query, insertItem, {id + 1, QStringLiteral("222"), QStringLiteral("new")});
    Open(QStringLiteral("Lamps"));
    // Leaves an unsaved change, which must not stop the deletion. No watcher exists yet, so the
    // click below has to get by without a modal window.
    test::TypeOver(Child<QLineEdit>("edKeywords"), QStringLiteral("unsaved"));
    QSignalSpy reset(&Pane(), &AlertsPane::resultsReset);

    Child<QPushButton>("agbDeleteAlert")->click();

    QCOMPARE(List()->topLevelItemCount(), 0);
    QCOMPARE(OpenId(), QString());
    QCOMPARE(Child<QLabel>("lbAlertname")->text(), QString());
    QCOMPARE(Child<QLineEdit>("edName")->text(), QString());
    QCOMPARE(Child<QLineEdit>("edKeywords")->text(), QString());
    QVERIFY(!SaveEnabled());
    // The results have to be reset once, as no alert is left to show them for.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(Count(QStringLiteral("SELECT id FROM alerts")), 0);
    QCOMPARE(Count(QStringLiteral("SELECT id FROM auctions")), 1);

    // Adding afterwards shows that the discarded edit left no unsaved state behind; otherwise the
    // save-first warning would come instead of the dialog.
    ModalWatcher watcher;
    watcher.answerNameDialog(QStringLiteral("Fresh"));
    Child<QPushButton>("agbAddAlert")->click();
    QVERIFY(watcher.messages.isEmpty());
    QCOMPARE(test::RowNames(List()), QStringList{QStringLiteral("Fresh")});
    QCOMPARE(Child<QLineEdit>("edName")->text(), QStringLiteral("Fresh"));
}

void TestAlertEditor::deleteRemovesTheOpenAlertsRowWhenNamesRepeat()
{
    const qint32 first = test::InsertAlert(QStringLiteral("Twin"), QStringLiteral("one"));
    const qint32 second = test::InsertAlert(QStringLiteral("Other"), QStringLiteral("two"));
    // The equal names are made by renaming through the editor. Inserting "Twin" twice would not
    // do, because InsertAlert finds its id by name.
    Open(QStringLiteral("Other"));
    test::TypeOver(Child<QLineEdit>("edName"), QStringLiteral("Twin"));
    Child<QPushButton>("agbSaveC")->click();
    QCOMPARE(test::RowNames(List()), QStringList({QStringLiteral("Twin"), QStringLiteral("Twin")}));
    QCOMPARE(OpenId(), QString::number(second));

    // The open alert is the second one. Deleting by name could hit the first "Twin" instead, which
    // the id check below would show.
    Child<QPushButton>("agbDeleteAlert")->click();

    QCOMPARE(List()->topLevelItemCount(), 1);
    QCOMPARE(List()->topLevelItem(0)->text(kIdColumn), QString::number(first));
    QCOMPARE(OpenId(), QString::number(first));
    QCOMPARE(Child<QLineEdit>("edKeywords")->text(), QStringLiteral("one"));
}

void TestAlertEditor::clickOtherRowWhileUnsaved()
{
    const qint32 apple = test::InsertAlert(QStringLiteral("Apple"), QStringLiteral("apple"));
    const qint32 mango = test::InsertAlert(QStringLiteral("Mango"), QStringLiteral("mango"));
    Open(QStringLiteral("Apple"));
    QCOMPARE(OpenId(), QString::number(apple));
    QTest::keyClicks(Child<QLineEdit>("edKeywords"), QStringLiteral(" pie"));
    ModalWatcher watcher;

    // The click is refused: one warning, and the editor keeps Apple with its unsaved "apple pie".
    Open(QStringLiteral("Mango"));

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, kSaveFirst);
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(OpenId(), QString::number(apple));
    QCOMPARE(Child<QLineEdit>("edKeywords")->text(), QStringLiteral("apple pie"));
    QVERIFY(SaveEnabled());

    // With the change saved, the same click goes through, and the message count stays at one.
    Child<QPushButton>("agbSaveC")->click();
    Open(QStringLiteral("Mango"));
    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(OpenId(), QString::number(mango));
}

// Loads a row whose columns were set directly, including values the editor would write
// differently, and then saves it to see what is written back.
void TestAlertEditor::loadShowsStoredValues()
{
    const qint32 id = test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"), true, 3);
    SqlQuery query;
    // The country is in lower case and the highest price is no number: the first must still find
    // its entry in the list, and the second must be shown as stored.
    SqlExec(query,
            QStringLiteral("UPDATE alerts SET searchtype=1, startedwithin=6, country='united kingdom', "
                           "category='37903', usecategory=1, audio=1, minPrice='1,5', maxPrice='abc' WHERE id=:S0"),
            {id});
    // Lets the editor show a name for category 37903; the alert itself stores only the number.
    SqlExec(query,
            QStringLiteral("INSERT into categories (cEBID, cName, cParentID, cToken) VALUES ('37903', 'Desk Lamps', "
                           "'20081', 'TOKEN0000001')"));
    Open(QStringLiteral("Lamps"));

    QCOMPARE(Child<QComboBox>("cbSearchType")->currentText(), QStringLiteral("Buy It Now"));
    QCOMPARE(Child<QComboBox>("cbStartedWithin")->currentText(), QStringLiteral("Anytime"));
    QCOMPARE(Child<QComboBox>("cbCountry")->currentText(), QStringLiteral("United Kingdom"));
    // The stored 3 selects this entry, whose length comes back in milliseconds at the end of the
    // test.
    QCOMPARE(Child<QComboBox>("cbTimer")->currentText(), QStringLiteral("45 Minutes"));
    QVERIFY(Child<QCheckBox>("cbAutoMode")->isChecked());
    QCOMPARE(Child<QLabel>("lbCid")->text(), QStringLiteral("37903"));
    QCOMPARE(Child<QLabel>("lbCategory")->text(), QStringLiteral("Desk Lamps"));
    QVERIFY(Child<QLabel>("lbCategory")->isEnabled());
    QVERIFY(!Child<QLabel>("lbConfig")->isHidden());
    QCOMPARE(Child<QLineEdit>("edMaxPrice")->text(), QStringLiteral("abc"));
    // Loading shows the option states that go with the stored values, but
    // leaves nothing to save.
    QCOMPARE(Child<QLabel>("lbStartedWithin")->text(), QStringLiteral("Started Within"));
    QVERIFY(Child<QComboBox>("cbTimer")->isEnabled());
    QVERIFY(!SaveEnabled());

    // Switching the sound off hides the lbConfig link again and is the first real change, so only
    // now is there something to save.
    Child<QCheckBox>("cbAudio")->click();
    QVERIFY(Child<QLabel>("lbConfig")->isHidden());
    QVERIFY(SaveEnabled());
    Child<QPushButton>("agbSaveC")->click();
    // Saving writes the list's spelling over the lower-case one that was loaded.
    QCOMPARE(Stored(QStringLiteral("country"), id), QStringLiteral("United Kingdom"));
    QCOMPARE(Stored(QStringLiteral("audio"), id), QStringLiteral("0"));
    QCOMPARE(Stored(QStringLiteral("category"), id), QStringLiteral("37903"));
    // 45 minutes are 45 × 60 × 1000 = 2700000 milliseconds.
    QCOMPARE(test::RowNamed(List(), QStringLiteral("Lamps"))->text(kIntervalColumn), QStringLiteral("2700000"));
}

void TestAlertEditor::loadOfMissingAlertReports()
{
    test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    const QString openId = OpenId();
    ModalWatcher watcher;

    // The only alert was just inserted into a new database, so this id is not there. The request
    // must be reported and leave the open alert in place.
    Pane().OpenAlert(QStringLiteral("9999"));

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages[0].text, QStringLiteral("Error!\nUnable to locate that alert, try again"));
    QCOMPARE(watcher.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(OpenId(), openId);
    QCOMPARE(Child<QLineEdit>("edName")->text(), QStringLiteral("Lamps"));
}

void TestAlertEditor::changeRulesFollowSiteAndType()
{
    test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    auto* tabs = Child<QTabWidget>("pcAlertSettings");
    auto* categories = Child<QWidget>("tsCategories");
    // A combo box on a hidden tab page cannot hold the focus, so its page is brought forward
    // first.
    tabs->setCurrentWidget(Child<QWidget>("tsGeneral"));

    auto* site = Child<QComboBox>("cbCountry");
    site->setFocus();
    QTest::keyClick(site, Qt::Key_Up);  // the entry just above "United States"
    QCOMPARE(site->currentText(), QStringLiteral("United Kingdom"));
    QVERIFY(!Child<QLabel>("lbCategoryNote")->isHidden());
    // Choosing another site closes the category page and shows the note; going back to "United
    // States" below must undo both.
    QVERIFY(!tabs->isTabEnabled(tabs->indexOf(categories)));
    QVERIFY(!Child<QLabel>("Label6")->isEnabled());
    QVERIFY(SaveEnabled());

    auto* type = Child<QComboBox>("cbSearchType");
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(Child<QLabel>("lbStartedWithin")->text(), QStringLiteral("Started Within"));
    QTest::keyClick(site, Qt::Key_Down);
    QVERIFY(Child<QLabel>("lbCategoryNote")->isHidden());
    QVERIFY(tabs->isTabEnabled(tabs->indexOf(categories)));

    auto* interval = Child<QComboBox>("cbTimer");
    // The interval can be chosen only with automatic mode on, and this alert was inserted with it
    // off.
    QVERIFY(!interval->isEnabled());
    Child<QCheckBox>("cbAutoMode")->click();
    QVERIFY(interval->isEnabled());
}

void TestAlertEditor::timeWindowListStandsUnderItsLabel()
{
    auto* tabs = Child<QTabWidget>("pcAlertSettings");
    QWidget* page = Child<QWidget>("tsGeneral");
    tabs->setCurrentWidget(page);
    // Positions are read only once the window is on screen, when the layout has placed the
    // controls.
    QVERIFY(QTest::qWaitForWindowExposed(&Pane()));
    const QRect label = Child<QLabel>("lbStartedWithin")->geometry();
    const QRect list = Child<QComboBox>("cbStartedWithin")->geometry();
    // geometry() is relative to the parent widget, so the label has to sit on the page itself for
    // its position to mean anything beside the list's.
    QCOMPARE(Child<QLabel>("lbStartedWithin")->parentWidget(), page);
    QVERIFY2(label.bottom() < list.top(), "the list stands beside its label, not under it");
    // Two pixels of play for the left edges.
    QVERIFY(qAbs(label.left() - list.left()) <= 2);
    // The eBay Site row follows under the list.
    QVERIFY(list.bottom() < Child<QComboBox>("cbCountry")->geometry().top());
}

void TestAlertEditor::soundLinkMovesNoPriceField()
{
    test::InsertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    Open(QStringLiteral("Lamps"));
    Child<QTabWidget>("pcAlertSettings")->setCurrentWidget(Child<QWidget>("tsMisc"));
    QVERIFY(QTest::qWaitForWindowExposed(&Pane()));
    auto* minPrice = Child<QLineEdit>("edMinPrice");
    auto* maxPrice = Child<QLineEdit>("edMaxPrice");
    // Taken with the link hidden, as the measure for both clicks below.
    const QRect minBefore = minPrice->geometry();
    const QRect maxBefore = maxPrice->geometry();

    Child<QCheckBox>("cbAudio")->click();
    QVERIFY(Child<QWidget>("lbConfig")->isVisible());
    // A layout reacts to a shown widget through a posted event, so without this the old positions
    // would be compared with themselves.
    QCoreApplication::processEvents();
    QCOMPARE(minPrice->geometry(), minBefore);
    QCOMPARE(maxPrice->geometry(), maxBefore);

    // The way back counts too: hiding the link must not shift the price field either.
    Child<QCheckBox>("cbAudio")->click();
    QVERIFY(!Child<QWidget>("lbConfig")->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(minPrice->geometry(), minBefore);
}

// The moc file has to be included below, because the Q_OBJECT class is declared in a source file
// and not in a header.
QUORVEL_TEST_GUI_MAIN(TestAlertEditor)
#include "tst_alerteditor.moc"

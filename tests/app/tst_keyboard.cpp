/*
 * Works the real main window by keyboard: shortcuts, access keys, Tab order, arrows, Enter and
 * Delete. init() opens a fresh window for each test; addAlert() writes alerts straight into the
 * database and has the pane reload its list. A test then sends keys to a widget, often the one
 * with the focus, and checks the pane, the list and the stored rows. Where a key brings up a modal
 * question, the answer must be set on a timer beforehand, because the key press does not return
 * until the dialog is closed.
 */
#include "FreshMainWindow.h"
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "alerts/NewAlertDialog.h"
#include "app/MainWindow.h"
#include "results/ResultsGrid.h"
#include "storage/SqlQuery.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>

using namespace quorvel;

namespace {

// Stores an alert without going through the name dialog and returns its id. The id is looked up by
// name, so a test must not add the same name twice. The reload gives the new alert its row, which
// the tests need before they can select or open it.
qint32 addAlert(MainWindow& mainWindow, const QString& name)
{
    SqlQuery query;
    // The placeholders take the values in order: :S0 is the name, :S1 the keywords.
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {name, QStringLiteral("lamp")});
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    mainWindow.alertsPane()->loadAlertList();
    return query.integer(QStringLiteral("id"));
}

bool alertStored(qint32 id)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE id=:S0"), {id});
    // A select that finds nothing is at its end at once, so "not at the end" means the alert
    // exists.
    return !query.eof();
}

// Empty when nothing has the focus, and also when the focused widget has no object name.
QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

// Each test and each data row gets its own window and starts without alerts, so exact totals such
// as the three in deletePathsAskFirst() hold.
class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyboardStartsInTheAlertList();
    void shortcutsShowInTheMenus_data();
    void shortcutsShowInTheMenus();
    void ctrlNAddsAnAlert();
    void ctrlSSaves();
    void f5ChecksTheOpenAlert();
    void deleteInTheListAsksFirst_data();
    void deleteInTheListAsksFirst();
    void deletePathsAskFirst_data();
    void deletePathsAskFirst();
    void deleteElsewhereEditsText();
    void arrowsAndEnterOpenAlerts();
    void ctrlQQuits();
    void accessKeysOpenTheMenus_data();
    void accessKeysOpenTheMenus();
    void f10OpensTheFirstMenu();
    void tabRunsThroughTheWindowInOrder();
    void enterOnAGridRowOpensItsLink();
    void tabLeavesTheGrid();

private:
    std::unique_ptr<MainWindow> m_form;
};

// Runs once, before the first init(), so the variable is set before any window is made.
void TestKeyboard::initTestCase()
{
    // Checks started here reach no service at all.
    qputenv("QUORVEL_SERVICE_HOST", "127.0.0.1:9");
}

void TestKeyboard::init()
{
    m_form = test::openFreshMainWindow();
    // A failed check in init() makes QtTest skip the test function, so the tests use m_form
    // without checking it again.
    QVERIFY(m_form);
}

void TestKeyboard::cleanup()
{
    test::closeMainWindow(m_form);
}

void TestKeyboard::keyboardStartsInTheAlertList()
{
    // No key or click comes first: this is where the focus lies right after the window opens.
    QCOMPARE(focusName(), QStringLiteral("lvAlerts"));
}

void TestKeyboard::shortcutsShowInTheMenus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Add new alert") << "actAddNewAlert" << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("Save changes") << "actSaveChanges" << QKeySequence(Qt::CTRL | Qt::Key_S);
    // A plain key without Ctrl, which must still edit text in a field; deleteElsewhereEditsText()
    // covers that side.
    QTest::newRow("Delete Alert") << "actDeleteAlert" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("Check selected alert") << "actCheckSelectedAlert" << QKeySequence(Qt::Key_F5);
    QTest::newRow("Quit") << "actQuit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
}

void TestKeyboard::shortcutsShowInTheMenus()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    const auto* found = m_form->findChild<QAction*>(action);
    QVERIFY(found);
    QCOMPARE(found->shortcut(), keys);
    // Menus show an entry's shortcut beside its caption.
    const QList<QObject*> holders = found->associatedObjects();
    QVERIFY(std::any_of(holders.begin(), holders.end(),
                        [](QObject* holder) { return qobject_cast<QMenu*>(holder) != nullptr; }));
}

void TestKeyboard::ctrlNAddsAnAlert()
{
    // The name dialog is modal: answer it with a name as a user would.
    QTimer::singleShot(0, this, [] {
        // Runs in the dialog's own event loop, since the Ctrl+N press below returns only after
        // accept() has closed the dialog.
        QTRY_VERIFY(qobject_cast<NewAlertDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<NewAlertDialog*>(QApplication::activeModalWidget());
        auto* field = dialog->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(QStringLiteral("clocks"));
        dialog->accept();
    });
    QTest::keyClick(m_form.get(), Qt::Key_N, Qt::ControlModifier);
    // The new alert must also be open in the editor, not merely added to the list.
    QTRY_COMPARE(m_form->alertsPane()->openAlertName(), QStringLiteral("clocks"));
}

void TestKeyboard::ctrlSSaves()
{
    const qint32 id = addAlert(*m_form, QStringLiteral("lamps"));
    m_form->alertsPane()->openAlert(QString::number(id));
    auto* name = m_form->findChild<QLineEdit*>(QStringLiteral("edName"));
    auto* save = m_form->findChild<QPushButton*>(QStringLiteral("agbSaveC"));
    name->setFocus();
    // Typed and not set with setText(), because a QLineEdit reports textEdited only for what a
    // user enters.
    QTest::keyClicks(name, QStringLiteral(" 2"));
    QVERIFY(save->isEnabled());

    // Sent to the field, to show that the shortcut works in the middle of editing.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    // The disabled button shows that the pane has no unsaved changes left; the next line reads the
    // name back from storage, not from the field.
    QVERIFY(!save->isEnabled());
    QCOMPARE(loadAlert(id)->name, QStringLiteral("lamps 2"));
}

void TestKeyboard::f5ChecksTheOpenAlert()
{
    const qint32 id = addAlert(*m_form, QStringLiteral("lamps"));
    m_form->alertsPane()->openAlert(QString::number(id));
    const auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    // The starting point: without it, a status other than "Idle" below would not prove that F5
    // changed anything. Which status follows does not matter, as the check cannot reach a service.
    QCOMPARE(list->rowById(QString::number(id))->text(kStatusColumn), QStringLiteral("Idle"));

    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : m_form.get(), Qt::Key_F5);
    // The check's progress reaches the row.
    QTRY_VERIFY(list->rowById(QString::number(id))->text(kStatusColumn) != QStringLiteral("Idle"));
}

// The Delete key in the list asks before it takes an alert and its results;
// only Yes deletes (Escape and No keep it, No is the default).
void TestKeyboard::deleteInTheListAsksFirst_data()
{
    // A button clicked, or else a key pressed.
    QTest::addColumn<int>("button");
    // Read only when the button column is 0.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0 << true;
    QTest::newRow("no") << int(QMessageBox::No) << 0 << false;
    QTest::newRow("escape") << 0 << int(Qt::Key_Escape) << false;
    QTest::newRow("enter, the default") << 0 << int(Qt::Key_Return) << false;
}

void TestKeyboard::deleteInTheListAsksFirst()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(bool, deleted);
    // A second alert that must survive, to show that only the open one is deleted.
    const qint32 kept = addAlert(*m_form, QStringLiteral("clocks"));
    const qint32 asked = addAlert(*m_form, QStringLiteral("lamps"));
    m_form->alertsPane()->openAlert(QString::number(asked));
    auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    QString question;
    QMessageBox::StandardButtons buttons;
    QTimer answer;
    // Polls until the question is there, because the box appears only during the key press below,
    // which waits inside it.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before answering, so just one question gets an answer.
        answer.stop();
        // Read before the box is closed; the checks run after the key press has returned.
        question = box->text();
        buttons = box->standardButtons();
        // 0 is QMessageBox::NoButton and so never a real choice, which lets it mean "press the key
        // instead".
        if (button)
            box->button(QMessageBox::StandardButton(button))->click();
        else
            QTest::keyClick(box, Qt::Key(key));
    });
    answer.start(10);
    QTest::keyClick(list, Qt::Key_Delete);

    // Had no question appeared, this text would still be empty and the comparison would fail.
    QCOMPARE(question, QStringLiteral("Delete the alert \"lamps\" and all its results?"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(alertStored(asked), !deleted);
    // The row must be gone exactly when the stored alert is, so the list and the database agree
    // for each answer.
    QCOMPARE(list->rowById(QString::number(asked)) == nullptr, deleted);
    QVERIFY(alertStored(kept));
}

// Every way to "Delete Alert" asks first, and none opens another alert under
// the button just pressed: a second press or click finds nothing to delete.
void TestKeyboard::deletePathsAskFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("alertsLeft");
    QTest::addColumn<int>("questions");
    for (const char* path : {"button clicked", "button double-clicked", "Space twice on the button",
                             "Delete twice in the list", "menu entry"}) {
        // Three alerts are added, so "Yes" leaves 2 and "No" leaves 3. Five paths with two answers
        // each make ten rows.
        QTest::addRow("%s, yes", path) << path << int(QMessageBox::Yes) << 2 << 1;
        // Refused, a second press may ask again: at least one question.
        QTest::addRow("%s, no", path) << path << int(QMessageBox::No) << 3 << 1;
    }
}

void TestKeyboard::deletePathsAskFirst()
{
    QFETCH(QString, path);
    QFETCH(int, answer);
    QFETCH(int, alertsLeft);
    QFETCH(int, questions);
    addAlert(*m_form, QStringLiteral("clocks"));
    // Added between two others, so that after its deletion another alert, "vases", moves into its
    // place and could wrongly be opened or deleted by the second press.
    const qint32 asked = addAlert(*m_form, QStringLiteral("lamps"));
    addAlert(*m_form, QStringLiteral("vases"));
    m_form->alertsPane()->openAlert(QString::number(asked));
    auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    auto* button = m_form->findChild<QPushButton*>(QStringLiteral("agbDeleteAlert"));

    int asks = 0;
    QTimer answering;
    // Unlike the timer in deleteInTheListAsksFirst(), this one keeps running: a second press may
    // bring a second question, and unanswered it would hold up the test for good.
    connect(&answering, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box that is not yet shown, or already closed, is neither counted nor clicked.
        if (!box || !box->isVisible())
            return;
        ++asks;
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    answering.start(5);

    if (path == QStringLiteral("button clicked")) {
        // Returns only after the timer has answered the question; the same holds for the other
        // presses that bring one up.
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (path == QStringLiteral("button double-clicked")) {
        // As the window system delivers it: a click, then a press that is
        // also a double-click, and its release.
        QTest::mouseClick(button, Qt::LeftButton);
        const QPointF centre = QRectF(button->rect()).center();
        QTest::mousePress(button, Qt::LeftButton);
        // The event needs the position both within the button and on the screen. For a button of
        // 80 by 24 the local centre is (40, 12).
        QMouseEvent twice(QEvent::MouseButtonDblClick, centre, button->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &twice);
        QTest::mouseRelease(button, Qt::LeftButton);
    } else if (path == QStringLiteral("Space twice on the button")) {
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Back in the window once the question has gone, as the window
        // system brings it.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The focus is looked up again: after "Yes" the button is disabled and the keyboard is in
        // the list, so Space must do no harm there either.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else if (path == QStringLiteral("Delete twice in the list")) {
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Delete);
        // Back in the window once the question has gone, as the window
        // system brings it.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // After "Yes" the list is on "vases" but no alert is open, so this press must not ask
        // about it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    } else {
        auto* menu = m_form->findChild<QMenu*>(QStringLiteral("mnuSearchAlerts"));
        QMenuBar* bar = m_form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The entry can be clicked at its place only once the menu is on the screen.
        QTRY_VERIFY(menu->isVisible());
        auto* entry = m_form->findChild<QAction*>(QStringLiteral("actDeleteAlert"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }
    // Four periods of the 5 ms timer, so a late question would still be answered and counted.
    QTest::qWait(20);

    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts"));
    // The stored alerts and the rows in the list are counted separately, so that neither can lag
    // behind the other unnoticed.
    QCOMPARE(query.rowCount(), alertsLeft);
    QCOMPARE(list->rowCount(), alertsLeft);
    // Three left is the "No" case: the alert asked about must still be open. What follows applies
    // to a deletion only.
    if (alertsLeft == 3) {
        QVERIFY(asks >= questions);
        QCOMPARE(m_form->alertsPane()->openAlertId(), QString::number(asked));
        return;
    }
    // Asked once: the second press found nothing to delete.
    QCOMPARE(asks, questions);
    // The editor is empty, the keyboard in the list on the row that took
    // the deleted one's place; Enter opens it.
    QCOMPARE(m_form->alertsPane()->openAlertId(), QString());
    // Asks the window for its own focus widget, which it remembers even while it is not the active
    // window.
    QCOMPARE(m_form->focusWidget(), list);
    QCOMPARE(list->currentItem()->text(kNameColumn), QStringLiteral("vases"));
    // With no alert open there is nothing to delete, so the button must not invite another press.
    QVERIFY(!button->isEnabled());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_form->alertsPane()->openAlertName(), QStringLiteral("vases"));
}

void TestKeyboard::deleteElsewhereEditsText()
{
    const qint32 id = addAlert(*m_form, QStringLiteral("lamps"));
    m_form->alertsPane()->openAlert(QString::number(id));
    auto* name = m_form->findChild<QLineEdit*>(QStringLiteral("edName"));
    name->setFocus();
    // Delete removes the character after the cursor, so from position 0 "lamps" becomes "amps".
    name->setCursorPosition(0);
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(name->text(), QStringLiteral("amps"));
    // No timer is set to answer here, since the key must not raise the question at all.
    QVERIFY(alertStored(id));
}

void TestKeyboard::arrowsAndEnterOpenAlerts()
{
    const qint32 first = addAlert(*m_form, QStringLiteral("clocks"));
    const qint32 second = addAlert(*m_form, QStringLiteral("lamps"));
    m_form->alertsPane()->openAlert(QString::number(first));
    auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    list->setFocus();

    // The alerts stand in the order they were added, so Down goes from "clocks" to "lamps". The
    // arrow alone opens the alert; Enter is not needed.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(m_form->alertsPane()->openAlertId(), QString::number(second));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(m_form->alertsPane()->openAlertId(), QString::number(first));

    // Enter opens the highlighted row, as a click does.
    m_form->alertsPane()->openAlert(QString::number(second));
    // Puts the highlight on the first alert while the second was the one last opened; after Enter
    // the first must be open.
    list->setCurrentItem(list->rowById(QString::number(first)));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_form->alertsPane()->openAlertId(), QString::number(first));
}

void TestKeyboard::ctrlQQuits()
{
    QSignalSpy ending(m_form.get(), &MainWindow::programEnding);
    QTest::keyClick(m_form.get(), Qt::Key_Q, Qt::ControlModifier);
    // Quitting is announced exactly once. The window is hidden but still exists, so it can be
    // checked here and closed by cleanup().
    QCOMPARE(ending.count(), 1);
    QVERIFY(!m_form->isVisible());
}

void TestKeyboard::accessKeysOpenTheMenus_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+P") << int(Qt::Key_P) << "mnuProgram";
    QTest::newRow("Alt+S") << int(Qt::Key_S) << "mnuSearchAlerts";
    QTest::newRow("Alt+H") << int(Qt::Key_H) << "mnuHelp";
}

// Alt and a menu's letter open it from anywhere in the window, the list's
// own keys included.
void TestKeyboard::accessKeysOpenTheMenus()
{
    QFETCH(int, letter);
    QFETCH(QString, menu);
    auto* opened = m_form->findChild<QMenu*>(menu);
    QVERIFY(opened);
    // Sent to whatever has the focus, which at the start is the alert list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier);
    QTRY_VERIFY(opened->isVisible());
    // An open menu holds the keyboard, so it is closed before cleanup() closes the window.
    opened->close();
}

// F10 opens the first menu of the bar, and the arrows then run through the
// menus as in any other program.
void TestKeyboard::f10OpensTheFirstMenu()
{
    auto* program = m_form->findChild<QMenu*>(QStringLiteral("mnuProgram"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QTRY_VERIFY(program->isVisible());
    // The bar must mark the menu as its current one, as the arrows move on from there.
    QCOMPARE(m_form->menuBar()->activeAction(), program->menuAction());
    // The key goes to the open menu, which passes it on to the bar; the next menu then opens in
    // its place.
    QTest::keyClick(program, Qt::Key_Right);
    QTRY_VERIFY(m_form->findChild<QMenu*>(QStringLiteral("mnuSearchAlerts"))->isVisible());
    // The popup now open is the second menu, not the one F10 opened, so it is closed by asking for
    // the active one.
    QApplication::activePopupWidget()->close();
}

void TestKeyboard::tabRunsThroughTheWindowInOrder()
{
    // The editor's fields take the keyboard while an alert is open.
    m_form->alertsPane()->openAlert(QString::number(addAlert(*m_form, QStringLiteral("lamps"))));
    // The table in front: Tab goes into the view that is shown.
    m_form->findChild<QTabWidget*>(QStringLiteral("pcResults"))->setCurrentIndex(0);
    auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    QStringList reached;
    // The limit of 40 ends the loop if Tab goes round without ever reaching the results.
    for (int i = 0; i < 40 && !reached.contains(QStringLiteral("sgResults")); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Widgets without a name add an empty entry, which would show up in the first five stops
        // compared below.
        reached << focusName();
    }
    // The list's buttons, then the editor top to bottom, then the results.
    const QStringList start{QStringLiteral("agbAddAlert"), QStringLiteral("agbCheckSelected"), QStringLiteral("edName"),
                            QStringLiteral("edKeywords"), QStringLiteral("lbSearchHelp")};
    // The first five stops must match exactly; the later ones are checked only for presence and
    // relative order.
    QCOMPARE(reached.mid(0, start.size()), start);
    QVERIFY2(reached.contains(QStringLiteral("cbSearchType")), qPrintable(reached.join(QLatin1Char(' '))));
    const qsizetype save = reached.indexOf(QStringLiteral("agbSaveC"));
    const qsizetype remove = reached.indexOf(QStringLiteral("agbDeleteAlert"));
    const qsizetype grid = reached.indexOf(QStringLiteral("sgResults"));
    // indexOf() gives -1 for a name never reached, so both conditions also fail when the button or
    // the grid is missing. The whole path is printed on failure.
    QVERIFY2(remove > 0 && grid > remove, qPrintable(reached.join(QLatin1Char(' '))));
    // "Save changes" is disabled while nothing changed: Tab skips it.
    QCOMPARE(save, qsizetype(-1));
}

void TestKeyboard::enterOnAGridRowOpensItsLink()
{
    ResultsGrid grid;
    // The fields are filled by position; the first, "111" or "222", is the value the signal is
    // expected to carry.
    grid.showRows({ResultRow{QStringLiteral("111"), {}, QStringLiteral("a"), {}, {}, {}, {}, {}, {}, 5, {}, {}},
                   ResultRow{QStringLiteral("222"), {}, QStringLiteral("b"), {}, {}, {}, {}, {}, {}, 9, {}, {}}});
    grid.show();
    QSignalSpy opened(&grid, &ResultsGrid::itemLinkClicked);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    // Moves from row 0 to row 1, so Enter must report "222". The count of 1 also shows that the
    // arrow by itself opens no link.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("222"));
}

// Tab and Shift+Tab leave the grid and come back to it; inside, the arrows
// move from cell to cell.
void TestKeyboard::tabLeavesTheGrid()
{
    // The grid can take the focus only while its tab is in front.
    m_form->findChild<QTabWidget*>(QStringLiteral("pcResults"))->setCurrentIndex(0);
    auto* grid = m_form->findChild<ResultsGrid*>(QStringLiteral("sgResults"));
    // Two rows, so that Down from the first has somewhere to go.
    grid->showRows({ResultRow{QStringLiteral("111"), {}, QStringLiteral("a"), {}, {}, {}, {}, {}, {}, 5, {}, {}},
                    ResultRow{QStringLiteral("222"), {}, QStringLiteral("b"), {}, {}, {}, {}, {}, {}, 9, {}, {}}});
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    grid->setCurrentIndex(grid->model()->index(0, 0));

    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), 1);

    // A Qt table view by default uses Tab to walk through its cells; here it must leave the grid,
    // or the keyboard would be caught in it.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY2(!grid->hasFocus(), qPrintable(focusName()));
    // Sent to the widget that Tab reached, so it undoes exactly that step and must land in the
    // grid again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY2(grid->hasFocus(), qPrintable(focusName()));
    // Shift+Tab must leave as well, and not step back to the previous cell.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY2(!grid->hasFocus(), qPrintable(focusName()));
}

QUORVEL_TEST_GUI_MAIN(TestKeyboard)
#include "tst_keyboard.moc"

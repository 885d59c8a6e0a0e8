/*
 * Drives a real main window through the calls a check makes when it finds new items, then reads
 * the outcome from the tray tooltip and icon, the notice window, the recent list and the saved
 * alert. Each test starts from a window that has not been shown and two alerts, Lamps and Cables,
 * whose ids the fixture keeps. A count rises with showNewItems and falls only when the alert's
 * results are in front of the user, so the tests move the window between hidden, shown and
 * minimised and look at the tooltip after each move.
 */
#include "ModalAnswer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertsPane.h"
#include "alerts/PriceDropOption.h"
#include "app/MainWindow.h"
#include "app/TrayIcon.h"
#include "notices/NoticeCommands.h"
#include "notices/NoticeItemRows.h"
#include "notices/NoticeRouter.h"
#include "notices/NoticeWindow.h"
#include "notices/RecentNotices.h"
#include "notices/RecentNoticesWindow.h"
#include "storage/Database.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace quorvel;
using quorvel::test::ModalAnswer;

namespace {

// Builds a report of count items with ids "90", "91" and so on and titles "Lamp 0", "Lamp 1",
// whatever name is given. The list always holds as many items as the count says, so a test can
// compare either with what is displayed.
NewItems newItems(qint32 alertId, const QString& name, int count)
{
    NewItems found{name, alertId, count, {}};
    for (int i = 0; i < count; ++i) {
        FoundItem item;
        item.itemId = QStringLiteral("9%1").arg(i);
        item.title = QStringLiteral("Lamp %1").arg(i);
        item.price = QStringLiteral("3.00");
        found.items << item;
    }
    return found;
}

// QIcon has no equality operator, so both icons are rendered at the same size and their pixels
// compared.
bool sameIcon(const QIcon& a, const QIcon& b)
{
    return a.pixmap(32, 32).toImage() == b.pixmap(32, 32).toImage();
}

} // namespace

class NoticesInMainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        // The window goes first, so that whatever it does while being destroyed still finds the
        // database open.
        m_window.reset();
        database::close();
    }
    void trayCountsNewItemsUntilTheAlertIsOpened();
    void watchedAlertKeepsItsCountWhileTheWindowIsHidden();
    void deletedAlertLeavesTheTray();
    void newItemsShowTheRichNoticeAndTheRecentList();
    void priceDropOptionIsSavedWithTheAlert();

private:
    std::unique_ptr<MainWindow> m_window;
    qint32 m_lamps = 0;
    qint32 m_cables = 0;
};

// The alerts are inserted straight into the database after the window has started, so the pane
// must reload its list before a test can open them. A failed check here makes Qt Test skip the
// test function.
void NoticesInMainWindowTest::init()
{
    m_window = std::make_unique<MainWindow>(QStringList{}, false);
    QVERIFY(m_window->startupCompleted());
    m_lamps = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    m_cables = test::insertAlert(QStringLiteral("Cables"), QStringLiteral("cable"));
    QVERIFY(m_lamps > 0 && m_cables > 0);
    m_window->alertsPane()->loadAlertList();
}

void NoticesInMainWindowTest::trayCountsNewItemsUntilTheAlertIsOpened()
{
    TrayIcon* tray = m_window->trayIcon();
    // Taken before any notice, these are what the tray must return to once no count is left.
    const QString title = tray->toolTip();
    const QIcon plainIcon = tray->icon();
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 2));
    m_window->showNewItems(newItems(m_cables, QStringLiteral("Cables"), 3));
    QVERIFY2(tray->toolTip().contains(QStringLiteral("5 new item(s) in 2 alert(s)")), qPrintable(tray->toolTip()));
    QVERIFY(!sameIcon(tray->icon(), plainIcon));

    // Opened while the window is hidden in the tray: nobody saw it.
    m_window->alertsPane()->openAlert(QString::number(m_lamps));
    QVERIFY2(tray->toolTip().contains(QStringLiteral("5 new item(s) in 2 alert(s)")), qPrintable(tray->toolTip()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Now the window is exposed, so the same call clears the two Lamps items: 5 - 2 leaves 3 in
    // one alert.
    m_window->alertsPane()->openAlert(QString::number(m_lamps));
    QVERIFY2(tray->toolTip().contains(QStringLiteral("3 new item(s) in 1 alert(s)")), qPrintable(tray->toolTip()));
    // A notice's link opens the alert too.
    m_window->openAlertFromNotice(QString::number(m_cables));
    QCOMPARE(tray->toolTip(), title);
    QVERIFY(sameIcon(tray->icon(), plainIcon));
}

void NoticesInMainWindowTest::watchedAlertKeepsItsCountWhileTheWindowIsHidden()
{
    TrayIcon* tray = m_window->trayIcon();
    const QString title = tray->toolTip();
    AlertsPane* pane = m_window->alertsPane();
    // Opened while hidden, so Lamps is the pane's current alert without having been seen. That is
    // the state in which the reload at the end of a check must not clear the count.
    pane->openAlert(QString::number(m_lamps));
    QVERIFY(!m_window->isVisible());
    // The alert's check finds new items; its end reloads the open alert.
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 4));
    m_window->finishCheck(QStringLiteral("Lamps"), m_lamps);
    QVERIFY2(tray->toolTip().contains(QStringLiteral("4 new item(s) in 1 alert(s)")), qPrintable(tray->toolTip()));

    // Back from the tray, the open alert's results are before the user.
    m_window->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(tray->toolTip(), title);

    // At the window, the next check's items are seen as they are reloaded.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Even at an active window the items are counted first; it is finishCheck, reloading the open
    // alert, that takes the count away again.
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 2));
    QVERIFY(tray->toolTip().contains(QStringLiteral("2 new item(s)")));
    m_window->finishCheck(QStringLiteral("Lamps"), m_lamps);
    QCOMPARE(tray->toolTip(), title);

    // Another alert's check leaves its count until that alert is shown.
    m_window->showNewItems(newItems(m_cables, QStringLiteral("Cables"), 3));
    m_window->finishCheck(QStringLiteral("Cables"), m_cables);
    QVERIFY(tray->toolTip().contains(QStringLiteral("3 new item(s) in 1 alert(s)")));
    // Minimised, a reload of the open alert is not seen either.
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    // The 3 Cables items are still waiting, so one more for Lamps makes 4 in 2 alerts.
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 1));
    m_window->finishCheck(QStringLiteral("Lamps"), m_lamps);
    QVERIFY2(tray->toolTip().contains(QStringLiteral("4 new item(s) in 2 alert(s)")), qPrintable(tray->toolTip()));
}

void NoticesInMainWindowTest::deletedAlertLeavesTheTray()
{
    TrayIcon* tray = m_window->trayIcon();
    const QString title = tray->toolTip();
    m_window->showNewItems(newItems(m_cables, QStringLiteral("Cables"), 2));
    QVERIFY(tray->toolTip().contains(QStringLiteral("2 new item(s) in 1 alert(s)")));
    AlertsPane* pane = m_window->alertsPane();
    // The window stays hidden, so opening the alert does not clear its count; the plain tooltip at
    // the end can only come from the deletion.
    pane->openAlert(QString::number(m_cables));
    // Must exist before the command runs, because the confirmation is modal and would otherwise
    // wait for a user. Its answered flag then proves that the question was asked.
    ModalAnswer yes(QMessageBox::Yes);
    pane->deleteAlertCommand();
    QVERIFY(yes.answered);
    QCOMPARE(tray->toolTip(), title);
}

void NoticesInMainWindowTest::newItemsShowTheRichNoticeAndTheRecentList()
{
    // Four items make one notice, which shows rows for three of them, while the text in the recent
    // list gives the full count of 4.
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 4));
    NoticeWindow* notice = m_window->noticeWindow();
    QCOMPARE(notice->noticeCount(), 1);
    auto* rows = notice->findChild<NoticeItemRows*>();
    QVERIFY(rows);
    QCOMPARE(rows->findChildren<QWidget*>(QStringLiteral("noticeItem")).size(), 3);
    QVERIFY(notice->height() > NoticeWindow::kHeight);

    // The tray menu and the Program menu both open the list.
    m_window->findChild<QAction*>(QStringLiteral("actRecentNotices"))->trigger();
    RecentNoticesWindow* recent = m_window->noticeCommands()->recentNoticesWindow();
    QVERIFY(recent->isVisible());
    QVERIFY(recent->view()->toPlainText().contains(QStringLiteral("4 new auction(s) found.")));
    // Hidden again so that the second visibility check proves the tray action, not what the menu
    // action left open.
    recent->hide();
    m_window->trayIcon()->recentAction()->trigger();
    QVERIFY(recent->isVisible());
}

void NoticesInMainWindowTest::priceDropOptionIsSavedWithTheAlert()
{
    AlertsPane* pane = m_window->alertsPane();
    pane->openAlert(QString::number(m_lamps));
    // Found by object name, as is the save button below, so renaming either in the pane breaks
    // this test. The same box serves every alert opened.
    auto* box = pane->findChild<QCheckBox*>(QStringLiteral("cbPriceDrops"));
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    auto* save = pane->findChild<QPushButton*>(QStringLiteral("agbSaveC"));
    QVERIFY(!save->isEnabled());
    box->click();
    QVERIFY(save->isEnabled()); // a change like any other
    QVERIFY(!priceDropsOn(m_lamps)); // not before it is saved
    save->click();
    QVERIFY(priceDropsOn(m_lamps));
    QVERIFY(!priceDropsOn(m_cables));

    // Switching alerts must reload the box from what is stored: clear for Cables, set again on the
    // return to Lamps.
    pane->openAlert(QString::number(m_cables));
    QVERIFY(!box->isChecked());
    pane->openAlert(QString::number(m_lamps));
    QVERIFY(box->isChecked());
}

QUORVEL_TEST_GUI_MAIN(NoticesInMainWindowTest)
#include "tst_notices_in_main_window.moc"

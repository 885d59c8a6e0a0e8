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

namespace {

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
        m_window.reset();
        database::close();
    }
    void trayCountsNewItemsUntilTheAlertIsOpened();
    void newItemsShowTheRichNoticeAndTheRecentList();
    void priceDropOptionIsSavedWithTheAlert();

private:
    std::unique_ptr<MainWindow> m_window;
    qint32 m_lamps = 0;
    qint32 m_cables = 0;
};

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
    const QString title = tray->toolTip();
    const QIcon plainIcon = tray->icon();
    m_window->showNewItems(newItems(m_lamps, QStringLiteral("Lamps"), 2));
    m_window->showNewItems(newItems(m_cables, QStringLiteral("Cables"), 3));
    QVERIFY2(tray->toolTip().contains(QStringLiteral("5 new item(s) in 2 alert(s)")), qPrintable(tray->toolTip()));
    QVERIFY(!sameIcon(tray->icon(), plainIcon));

    m_window->alertsPane()->openAlert(QString::number(m_lamps));
    QVERIFY2(tray->toolTip().contains(QStringLiteral("3 new item(s) in 1 alert(s)")), qPrintable(tray->toolTip()));
    // A notice's link opens the alert too.
    m_window->openAlertFromNotice(QString::number(m_cables));
    QCOMPARE(tray->toolTip(), title);
    QVERIFY(sameIcon(tray->icon(), plainIcon));
}

void NoticesInMainWindowTest::newItemsShowTheRichNoticeAndTheRecentList()
{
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
    recent->hide();
    m_window->trayIcon()->recentAction()->trigger();
    QVERIFY(recent->isVisible());
}

void NoticesInMainWindowTest::priceDropOptionIsSavedWithTheAlert()
{
    AlertsPane* pane = m_window->alertsPane();
    pane->openAlert(QString::number(m_lamps));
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

    pane->openAlert(QString::number(m_cables));
    QVERIFY(!box->isChecked());
    pane->openAlert(QString::number(m_lamps));
    QVERIFY(box->isChecked());
}

QUORVEL_TEST_GUI_MAIN(NoticesInMainWindowTest)
#include "tst_notices_in_main_window.moc"

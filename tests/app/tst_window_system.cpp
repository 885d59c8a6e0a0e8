// The program's windows as the window system sees them, on a display of the
// test's own under a window manager: the captions the window system gets,
// and how "-minimize" starts the main window with and without a tray.
// Run three times by ctest: without a tray, with one (QUORVEL_TEST_TRAY=1),
// and with a panel holding the tray along the top of a small screen
// (QUORVEL_TEST_TRAY=panel), where the window's frame and a click on the
// tray icon are checked.
#include "Desktop.h"
#include "TempHome.h"
#include "alerts/AlertMessages.h"
#include "alerts/NewAlertDialog.h"
#include "app/MainWindow.h"
#include "base/LogSinks.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "platform/Autostart.h"
#include "platform/SettingsStore.h"
#include "results/WebEngineSetup.h"
#include "sounds/SoundPicker.h"
#include "storage/Database.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QtTest>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kMainCaption = QStringLiteral("Quorvel Alert v") + kProgramVersion;

// Answers the next modal message box once its caption has reached the
// window system, and records that caption.
class MessageBoxCaption : public QObject
{
public:
    explicit MessageBoxCaption(const Desktop& desktop, const QString& expected)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, &desktop, expected] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            // The caption may reach the server a moment after the box shows.
            for (int attempt = 0; attempt < 100 && caption != expected; ++attempt) {
                caption = desktop.text(box->winId(), QStringLiteral("_NET_WM_NAME"));
                if (caption != expected)
                    QTest::qWait(50);
            }
            box->button(QMessageBox::Ok)->click();
        });
        m_poll.start(20);
    }

    QString caption;

private:
    QTimer m_poll;
};

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT
public:
    TestWindowSystem(Desktop& desktop, bool withTray, bool topPanel)
        : m_desktop(desktop), m_withTray(withTray), m_topPanel(topPanel)
    {
    }

private slots:
    void initTestCase()
    {
        if (m_withTray)
            QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
        else
            QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }

    void init()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(SettingsStore::filePath());
        autostart::disable();
        // As the program entry sets it before the main window exists.
        programWide.applicationTitle = QStringLiteral("Tallyhawk");
    }

    void cleanup()
    {
        stopLog();
        database::close();
    }

    // Each caption reaches the window system exactly as written: no name of
    // the application is appended to it.
    void captionsReachTheWindowSystemAsWritten()
    {
        if (m_withTray)
            QSKIP("captions are checked in the run without a tray");
        MainWindow mainWindow({}, false);
        QVERIFY(mainWindow.startupCompleted());
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QTRY_COMPARE(caption(&mainWindow), kMainCaption);
        QCOMPARE(mainWindow.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"))->toolTip(), kMainCaption);

        SoundPicker* soundPicker = mainWindow.soundPicker();
        soundPicker->show();
        QVERIFY(QTest::qWaitForWindowExposed(soundPicker));
        QTRY_COMPARE(caption(soundPicker), QStringLiteral("Select audio sound"));

        NewAlertDialog newAlert(&mainWindow);
        newAlert.show();
        QVERIFY(QTest::qWaitForWindowExposed(&newAlert));
        QTRY_COMPARE(caption(&newAlert), QStringLiteral("New alert name"));
        newAlert.hide();

        MessageBoxCaption box(m_desktop, QStringLiteral("Quorvel Alert"));
        showAlertMessage(&mainWindow, QMessageBox::Warning, QStringLiteral("Warning!"));
        QCOMPARE(box.caption, QStringLiteral("Quorvel Alert"));
    }

    // A failed start shows its error box under the application title as the
    // program entry set it, and the window keeps the edition's caption.
    void captionsAfterAFailedStart()
    {
        if (m_withTray)
            QSKIP("captions are checked in the run without a tray");
        const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(QDir().mkpath(dataRoot));
        QFile blocker(dataRoot + QStringLiteral("/Quorvel"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        MessageBoxCaption box(m_desktop, QStringLiteral("Tallyhawk"));
        MainWindow mainWindow({}, false);
        QVERIFY(!mainWindow.startupCompleted());
        QCOMPARE(box.caption, QStringLiteral("Tallyhawk"));
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QTRY_COMPARE(caption(&mainWindow), kMainCaption);
    }

    void plainStartShowsANormalWindow()
    {
        if (m_withTray)
            QSKIP("the plain start is checked in the run without a tray");
        MainWindow mainWindow({}, false);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QTRY_COMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Normal"));
    }

    // Without a tray "-minimize" gives an ordinary minimised window, and it
    // stays minimised once the results page's web view has come up.
    void minimizeWithoutATray()
    {
        if (m_withTray)
            QSKIP("this is the run with a tray");
        MainWindow mainWindow({QStringLiteral("-minimize")}, QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(mainWindow.startupCompleted());
        auto* results = mainWindow.findChild<QTabWidget*>(QStringLiteral("pcResults"));
        QVERIFY(results);
        QCOMPARE(results->currentIndex(), 1); // the page with the web view

        mainWindow.showAtStart();
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Iconic"), 10000);
        // The web view starts its own work a moment later; the window stays down.
        QTest::qWait(2000);
        QCOMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Iconic"));
        QVERIFY(m_desktop.property(mainWindow.winId(), QStringLiteral("_NET_WM_STATE"))
                    .contains(QLatin1String("_NET_WM_STATE_HIDDEN")));
        QVERIFY(mainWindow.isMinimized());
        QTRY_COMPARE(caption(&mainWindow), kMainCaption);

        mainWindow.showMainWindow();
        QTRY_COMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Normal"));
    }

    // With a tray "-minimize" leaves only the tray icon; "Show Tallyhawk"
    // brings the window.
    void minimizeIntoTheTray()
    {
        if (!m_withTray)
            QSKIP("needs the run with a tray");
        MainWindow mainWindow({QStringLiteral("-minimize")}, QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(mainWindow.startupCompleted());
        mainWindow.showAtStart();
        auto* tray = mainWindow.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"));
        QVERIFY(tray && tray->isVisible());
        QTest::qWait(2000);
        QVERIFY(!mainWindow.isVisible());
        // Never mapped, or withdrawn: nothing of the window on the screen.
        if (mainWindow.testAttribute(Qt::WA_WState_Created))
            QVERIFY(m_desktop.wmState(mainWindow.winId()) != QLatin1String("Normal"));

        QAction* show = mainWindow.findChild<QAction*>(QStringLiteral("actShowTallyhawk"));
        QVERIFY(show);
        show->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QTRY_COMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Normal"));
        QTRY_COMPARE(caption(&mainWindow), kMainCaption);
    }

    // Below a panel at the top of a screen lower than the window, the frame
    // starts in the area the panel leaves free: the title bar stays on
    // screen, not under the panel.
    void titleBarStartsInTheFreeArea()
    {
        if (!m_topPanel)
            QSKIP("needs the run with a panel at the top");
        const QRect free = m_desktop.workArea();
        QVERIFY2(free.top() > 0, "the panel keeps its room");
        MainWindow mainWindow({}, true);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        // Once the window manager has framed the window (its frame extents).
        QTRY_VERIFY(mainWindow.frameGeometry().height() > mainWindow.height());
        const auto describe = [&] {
            const QRect frame = mainWindow.frameGeometry();
            return QStringLiteral("frame at %1,%2 %3 wide; free area from %4,%5, %6 wide")
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(free.x())
                .arg(free.y())
                .arg(free.width());
        };
        const auto titleBarFree = [&] {
            const QRect frame = mainWindow.frameGeometry();
            return frame.top() >= free.top() && frame.left() >= free.left() && frame.right() <= free.right();
        };
        QTRY_VERIFY2(titleBarFree(), qPrintable(describe()));
        QTest::qWait(500); // no later move takes it back under the panel
        QVERIFY2(titleBarFree(), qPrintable(describe()));
    }

    // A click on the tray icon hides the window into the tray, the next one
    // brings it back; a double click leaves it on view.
    void aClickOnTheTrayIconShowsOrHides()
    {
        if (!m_topPanel)
            QSKIP("needs the run with a panel at the top");
        MainWindow mainWindow({}, true);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        auto* tray = mainWindow.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"));
        QTRY_VERIFY(!tray->geometry().isEmpty());
        const QPoint icon = tray->geometry().center();
        // Apart by more than a double click's time: two single clicks.
        const int apart = QApplication::doubleClickInterval() + 200;

        m_desktop.click(icon);
        QTRY_VERIFY(!mainWindow.isVisible());
        QTest::qWait(apart);
        m_desktop.click(icon);
        QTRY_VERIFY(mainWindow.isVisible());
        QTRY_COMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Normal"));
        QTest::qWait(apart);
        m_desktop.click(icon, 2);
        QTest::qWait(apart);
        QVERIFY(mainWindow.isVisible());
        QTRY_COMPARE(m_desktop.wmState(mainWindow.winId()), QStringLiteral("Normal"));
    }

private:
    QString caption(const QWidget* window) const
    {
        return m_desktop.text(window->winId(), QStringLiteral("_NET_WM_NAME"));
    }

    Desktop& m_desktop;
    const bool m_withTray;
    const bool m_topPanel;
};

int main(int argc, char** argv)
{
    TempHome home;
    Desktop desktop;
    QString error;
    const QByteArray tray = qgetenv("QUORVEL_TEST_TRAY");
    const bool topPanel = tray == "panel";
    const bool withTray = tray == "1" || topPanel;
    // The panel's run: a screen lower than the main window with its frame.
    const QSize screen = topPanel ? QSize(1024, 768) : QSize(1280, 1024);
    if (!desktop.start(&error, screen)
        || (withTray
            && !desktop.startTray(&error, topPanel ? Desktop::TrayPlace::TopPanel : Desktop::TrayPlace::BottomRight))) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", desktop.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestWindowSystem test(desktop, withTray, topPanel);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_system.moc"

/*
 * Starts the real main window against a database, settings, an autostart entry and a log on disk,
 * and checks what the start, the menus and the tray do. The window's constructor performs the
 * start, so a test first prepares the state on disk, then constructs the window and looks at the
 * result. The constructor takes the program's arguments and whether a tray is available, which
 * frees the tests from the desktop they run on. Database, log and programWide are shared by the
 * process; init and cleanup close the first two around each test, and a test that starts twice
 * closes the database in between.
 */
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "base/LogSinks.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "notices/NoticeWindow.h"
#include "platform/Autostart.h"
#include "platform/DataFolderFiles.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "storage/Database.h"
#include "storage/DatabaseHealthWatch.h"
#include "storage/Provisioning.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"
#include "ui/EditionSkin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace quorvel;

namespace {

// The path ends in a separator, so callers append a file name directly.
QString dataFolder()
{
    return defaultDataFolder();
}

// Clears the path whether it is a folder or a plain file. removeRecursively leaves a plain file
// alone, and unwritableDataFolderIsToldInPlainWords puts one there; the second call takes care of
// that.
void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
    QFile::remove(path);
}

// Answers the next modal message box with OK and remembers what it showed.
class MessageBoxAnswer : public QObject
{
public:
    // A modal box blocks the code that opened it in an event loop of its own, and the timer keeps
    // firing inside that loop. The object must therefore exist before the call that may open the
    // box.
    MessageBoxAnswer()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // One box is answered per object; a later one would stay open.
            m_poll.stop();
            // The contents are copied before the click, since the box may be gone once it has been
            // answered. If no box ever appears, the text stays empty and the checks on its wording
            // fail.
            text = box->text();
            icon = box->icon();
            buttonCount = int(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        m_poll.start(10);
    }

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;

private:
    QTimer m_poll;
};

// Counts how often a widget was shown.
class ShowCounter : public QObject
{
public:
    // Sees shows from this point on, so it has to be made before the step under test.
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    // Returning false passes the event on, so the widget behaves as it would without the counter.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Searches all descendants of the window, so entries of the menu bar and of the tray menu are
// found alike.
QAction* action(const QWidget& window, const char* name)
{
    return window.findChild<QAction*>(QLatin1String(name));
}

// Stores an alert and shows it in the window's list; returns its id.
qint32 addAlert(MainWindow& mainWindow, const QString& name)
{
    // The row goes straight into the database, behind the window's back, so the list has to be
    // reloaded before it shows the alert. The id is looked up by name, which means a test must use
    // a different name for each alert.
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {name, QStringLiteral("brass lamp")});
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    mainWindow.alertsPane()->loadAlertList();
    return query.integer(QStringLiteral("id"));
}

QString statusOf(const MainWindow& mainWindow, const QString& name)
{
    const auto* list = mainWindow.findChild<AlertList*>(QStringLiteral("lvAlerts"));
    const QTreeWidgetItem* row = list ? list->rowByName(name) : nullptr;
    // The placeholder makes a comparison fail with a readable value when the list or the row is
    // not there.
    return row ? row->text(kStatusColumn) : QStringLiteral("<no row>");
}

// Writes an autostart entry that starts a program at another path. The folder is made first
// because opening a file for writing does not create it. A failed QVERIFY in here leaves this
// helper and not the test that called it.
void writeForeignAutostartEntry()
{
    QDir().mkpath(QFileInfo(autostart::entryPath()).absolutePath());
    QFile entry(autostart::entryPath());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=\"/opt/elsewhere/quorvel-alert\"  -minimize\n");
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Gives each test a first start: no data folder, no settings and no autostart entry. Log and
    // database are closed before their files are removed, because an open handle could block the
    // removal or carry on with a deleted file.
    void init()
    {
        stopLog();
        database::close();
        removeTree(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvel"));
        QFile::remove(SettingsStore::filePath());
        autostart::disable();
    }

    // The test's windows are local to its function and already destroyed here, so none of them is
    // still using the database when it closes.
    void cleanup()
    {
        stopLog();
        database::close();
    }

    void firstStartProvisionsTheDataFolder()
    {
        // Makes sure that the folder found below was made by this start and not left over.
        QVERIFY(!QFileInfo::exists(dataFolder()));
        MainWindow mainWindow({}, false);
        QVERIFY(mainWindow.startupCompleted());
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("DB.mdb")));
        QVERIFY(database::isOpen());
        QVERIFY(!logActive());
        QVERIFY(!QFileInfo::exists(logFilePathIn(dataFolder())));
    }

    // The program-wide title and the tray hint are copies of the window title. One taken before
    // the caption was complete would differ here.
    void titleAndTrayHintFollowTheFinalCaption()
    {
        MainWindow mainWindow({}, false);
        QVERIFY(mainWindow.windowTitle().endsWith(QStringLiteral(" v") + kProgramVersion));
        QCOMPARE(programWide.applicationTitle, mainWindow.windowTitle());
        QCOMPARE(mainWindow.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"))->toolTip(),
                 mainWindow.windowTitle());
    }

    // programWide outlives the windows, so the value is first set to "unset"; otherwise a name
    // left by an earlier test could pass for the work of this start.
    void resultsTemplateIsTheEditions()
    {
        // The build's edition chooses it at start-up, whatever the look does.
        programWide.templateFile = QStringLiteral("unset");
        MainWindow mainWindow({}, false);
        QCOMPARE(programWide.templateFile,
                 QUORVEL_EDITION_SKIN ? QStringLiteral("_smytmpf.dat") : QStringLiteral("_mytmpf.dat"));
    }

    // The first argument alone decides, and case matters. "-dev" turns logging on without a file,
    // "-minimize" affects just the window, and another first argument starts the file log. So
    // "-MINIMIZE" logs to a file and does not minimise, and "x" followed by "-minimize" does the
    // same.
    void argumentsOfTheWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("fileLog");
        QTest::addColumn<bool>("anyLog");
        QTest::newRow("none") << QStringList{} << false << false << false;
        QTest::newRow("-dev") << QStringList{QStringLiteral("-dev")} << false << false << true;
        QTest::newRow("-minimize") << QStringList{QStringLiteral("-minimize")} << true << false << false;
        QTest::newRow("/x") << QStringList{QStringLiteral("/x")} << false << true << true;
        QTest::newRow("-MINIMIZE") << QStringList{QStringLiteral("-MINIMIZE")} << false << true << true;
        QTest::newRow("second ignored") << QStringList{QStringLiteral("x"), QStringLiteral("-minimize")} << false
                                        << true << true;
    }

    void argumentsOfTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        QFETCH(bool, fileLog);
        QFETCH(bool, anyLog);
        MainWindow mainWindow(arguments, false);
        QCOMPARE(mainWindow.startMinimized(), minimized);
        QCOMPARE(logActive(), anyLog);
        // init removed the data folder, so a log file found here comes from this start.
        QCOMPARE(QFileInfo::exists(logFilePathIn(dataFolder())), fileLog);
    }

    void resetOnlyWhenNoUpdateMarker_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("dlcatsKept");
        QTest::newRow("plain /x") << false << false;
        QTest::newRow("/x after an update") << true << true;
    }

    // A start with "/x" clears the stored dlcats value unless the update marker is present. The
    // marker's existence is what counts, as the file is empty. It must be gone after either start,
    // so that it spares the settings once.
    void resetOnlyWhenNoUpdateMarker()
    {
        QFETCH(bool, marker);
        QFETCH(bool, dlcatsKept);
        // Made for both rows, so that the marker is the one difference between them.
        QDir().mkpath(dataFolder());
        const QString markerPath = dataFolder() + kUpdateMarkerName;
        if (marker) {
            QFile file(markerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Stored before the window is made, because the reset happens inside the constructor.
        SettingsStore().writeString(keys::kProgram, QStringLiteral("dlcats"), QStringLiteral("03/04/2026"));

        MainWindow mainWindow({QStringLiteral("/x")}, false);
        QVERIFY(!QFile::exists(markerPath));
        QCOMPARE(SettingsStore().valueExists(keys::kProgram, QStringLiteral("dlcats")), dlcatsKept);
    }

    void startWithWindowsWritesAndRemovesTheEntry()
    {
        MainWindow mainWindow({}, false);
        QAction* item = action(mainWindow, "actStartWithWindows");
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());

        // trigger() toggles a checkable action just as a user's click would, so the item's state
        // and the entry on disk must change together.
        item->trigger();
        QVERIFY(item->isChecked());
        QFile entry(autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The path is quoted, so it may contain spaces, and two spaces stand before the argument.
        const QString expected = QStringLiteral("Exec=\"") + QDir::toNativeSeparators(programFilePath())
                                 + QStringLiteral("\"  -minimize");
        // Compares whole lines, so extra text before or after the command would fail.
        QVERIFY2(QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')).contains(expected), qPrintable(expected));
        // Closed before the next trigger, which has to delete this file.
        entry.close();

        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!QFile::exists(autostart::entryPath()));
    }

    // The item reports that an entry exists, whichever path it starts. Unchecking it deletes such
    // an entry too.
    void foreignEntryStillChecksTheItem()
    {
        writeForeignAutostartEntry();
        MainWindow mainWindow({}, false);
        QAction* item = action(mainWindow, "actStartWithWindows");
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!QFile::exists(autostart::entryPath()));
    }

    // The program ends after this (the program entry does it): the box
    // tells in plain words what is wrong and where.
    void unwritableDataFolderIsToldInPlainWords()
    {
        const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        removeTree(dataRoot + QStringLiteral("/Quorvel"));
        // A plain file where the folder should be makes creating the data folder fail, whatever
        // rights the test runs with.
        QFile blocker(dataRoot + QStringLiteral("/Quorvel"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A completed start would check the menu item because of this entry, as
        // foreignEntryStillChecksTheItem shows. That is why the unchecked item at the end proves
        // the start stopped early.
        writeForeignAutostartEntry();

        // Declared before the window, because the box opens inside the constructor, which does not
        // return until it is answered.
        MessageBoxAnswer answer;
        MainWindow mainWindow({}, false);
        QVERIFY2(answer.text.startsWith(QStringLiteral("Quorvel Alert cannot use its database and will close.")),
                 qPrintable(answer.text));
        QVERIFY2(
            answer.text.contains(QDir::toNativeSeparators(dataRoot + QStringLiteral("/Quorvel/QuorvelAlert/DB.mdb")))
                && answer.text.contains(QStringLiteral("cannot be made")),
            qPrintable(answer.text));
        QCOMPARE(answer.icon, QMessageBox::Critical);
        // One button, as the user has nothing to choose.
        QCOMPARE(answer.buttonCount, 1);
        QVERIFY(!mainWindow.startupCompleted());
        QVERIFY(!database::isOpen());
        // The steps after the failure did not run.
        QVERIFY(!action(mainWindow, "actStartWithWindows")->isChecked());
    }

    void frameLayout()
    {
        MainWindow mainWindow({}, false);
        mainWindow.showAtStart();
        // The layout is measured after the window is really on screen, when menu bar and status
        // bar have their final heights.
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QWidget* central = mainWindow.centralWidget();
        // The fixed size covers the central area and the status bar but not the menu bar. With a
        // status bar 22 pixels high, the central widget would have to be 705 high.
        QCOMPARE(central->width(), 827);
        QCOMPARE(central->height() + mainWindow.statusBar()->height(), 727);
        // The central area begins right below the menu bar, with no gap and no overlap.
        QCOMPARE(central->mapTo(&mainWindow, QPoint(0, 0)).y(), mainWindow.menuBar()->height());
        QCOMPARE(mainWindow.findChild<QWidget*>(QStringLiteral("pnlTop"))->height(), 313);
        QCOMPARE(mainWindow.findChild<QSplitter*>(QStringLiteral("splMain"))->handleWidth(), 3);
        QVERIFY(mainWindow.findChild<QWidget*>(QStringLiteral("pnlResults"))->isVisible());
        QVERIFY(mainWindow.statusBar()->currentMessage().isEmpty());
        // The edition's button look is a style sheet of the skin's own: no
        // hidden template button lingers in the window for the keyboard or a
        // screen reader to find.
        QVERIFY(!mainWindow.findChild<QWidget*>(QStringLiteral("QuorvelColors")));
    }

    // The skin finds the window's own controls by name: a name that drifts
    // leaves the edition showing what it does not offer.
    void editionSkinReachesTheWindowsControls()
    {
        MainWindow mainWindow({}, false);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        auto* settings = mainWindow.findChild<QTabWidget*>(QStringLiteral("pcAlertSettings"));
        QVERIFY(settings);
        QStringList visibleTabs;
        // A hidden tab still counts in count(), so visibility is asked for each index. The spaces
        // in the expected captions are part of them.
        for (int index = 0; index < settings->count(); ++index) {
            if (settings->isTabVisible(index))
                visibleTabs << settings->tabText(index);
        }
        QCOMPARE(visibleTabs, (QStringList{QStringLiteral(" General Settings"), QStringLiteral(" Automatic Mode "),
                                           QStringLiteral(" Misc Options"), QStringLiteral(" Filters ")}));
        // Both tab widgets carry the same style sheet. Two empty ones would also be equal, hence
        // the check that follows.
        QCOMPARE(settings->styleSheet(), mainWindow.findChild<QTabWidget*>(QStringLiteral("pcResults"))->styleSheet());
        QVERIFY(!settings->styleSheet().isEmpty());

        for (const char* name : {"pnlTop", "pnlAlertList", "pnlEditor", "pnlButtons", "pnlResults", "pnlResultsHeader",
                                 "tsGeneral", "tsAutoMode", "tsMisc"}) {
            const QWidget* widget = mainWindow.findChild<QWidget*>(QLatin1String(name));
            // The widget's name is the failure message, which tells which pass of the loop failed.
            QVERIFY2(widget, name);
            // The palette colour is painted as background just when autoFillBackground is on, so
            // the colour check alone would not show what the user sees.
            QVERIFY2(widget->autoFillBackground(), name);
            QVERIFY2(widget->palette().color(QPalette::Window) == kEditionGrey, name);
        }

        const auto* base = mainWindow.findChild<QLabel*>(QStringLiteral("imgBanner"));
        const auto* edition = mainWindow.findChild<QLabel*>(QStringLiteral("imgEditionBanner"));
        // Both banners exist at once and the skin switches which one is visible. The hidden one
        // keeps its own picture, as the last comparison shows.
        QVERIFY(base && edition);
        QVERIFY(!base->isVisible());
        QVERIFY(edition->isVisible());
        // The pictures are compared as images, pixel by pixel, since pixmaps have no such
        // comparison of their own.
        QCOMPARE(edition->pixmap().toImage(), QPixmap(kEditionBannerPicture).toImage());
        QCOMPARE(base->pixmap().toImage(), QPixmap(kBaseBannerPicture).toImage());
    }

    void minimiseHidesIntoAnExistingTray()
    {
        MainWindow mainWindow({}, true);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        mainWindow.showMinimized();
        // Retried, because the window may hide itself some turns of the event loop after the
        // minimise request.
        QTRY_VERIFY(!mainWindow.isVisible());

        action(mainWindow, "actShowTallyhawk")->trigger();
        QVERIFY(mainWindow.isVisible());
        QVERIFY(!mainWindow.isMinimized());
    }

    void withoutTrayMinimiseStaysOrdinary()
    {
        MainWindow mainWindow({}, false);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        mainWindow.showMinimized();
        // Hiding could come late, as the tray test allows for, so the event loop gets 50 ms before
        // the window counts as having stayed.
        QTest::qWait(50);
        QVERIFY(mainWindow.isVisible());
        QVERIFY(mainWindow.isMinimized());
    }

    // Without a tray icon there would be nothing to bring a hidden window back with, so there the
    // same argument gives an ordinary minimised window.
    void minimizeArgumentStartsInTheTray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("visible");
        QTest::newRow("tray") << true << false;
        QTest::newRow("no tray") << false << true;
    }

    void minimizeArgumentStartsInTheTray()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(bool, visible);
        MainWindow mainWindow({QStringLiteral("-minimize")}, trayAvailable);
        mainWindow.showAtStart();
        QCOMPARE(mainWindow.isVisible(), visible);
        // Qt counts a minimised window as visible. The two values must therefore agree: both true
        // without a tray, both false with one.
        QVERIFY(visible == mainWindow.isMinimized());
    }

    void quitEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("quitAction");
        QTest::newRow("Program menu") << QByteArray("actQuit");
        QTest::newRow("tray menu") << QByteArray("actTrayQuit");
    }

    // Watches the programEnding signal, so the test can follow a quit without ending its own
    // process. The spy is set up before the trigger, and the signal must come exactly once.
    void quitEndsTheProgram()
    {
        QFETCH(QByteArray, quitAction);
        MainWindow mainWindow({}, false);
        QSignalSpy ending(&mainWindow, &MainWindow::programEnding);
        mainWindow.showAtStart();
        action(mainWindow, quitAction.constData())->trigger();
        QCOMPARE(ending.count(), 1);
        QVERIFY(!mainWindow.isVisible());
    }

    void checkReportsReachTheAlertRow()
    {
        MainWindow mainWindow({}, false);
        const qint32 id = addAlert(mainWindow, QStringLiteral("lamps"));
        // The reports go through the CheckReporter interface that the window implements, and must
        // end up in the row of the list that belongs to the alert.
        CheckReporter& reporter = mainWindow;
        reporter.showStatus(QStringLiteral("lamps"), id, QStringLiteral("Fetching data"));
        QCOMPARE(statusOf(mainWindow, QStringLiteral("lamps")), QStringLiteral("Fetching data"));
        reporter.finishCheck(QStringLiteral("lamps"), id);
        QCOMPARE(statusOf(mainWindow, QStringLiteral("lamps")), QStringLiteral("Idle"));
    }

    void alertListLoadedAtStart()
    {
        {
            // The inner block destroys the first window before the database is closed, so the
            // second window has to read the alert back from disk. Nothing reloads its list by
            // hand.
            MainWindow first({}, false);
            addAlert(first, QStringLiteral("clocks"));
        }
        database::close();
        MainWindow mainWindow({}, false);
        QCOMPARE(statusOf(mainWindow, QStringLiteral("clocks")), QStringLiteral("Idle"));
    }

    void noticeLinkBringsTheWindowBackWithTheAlert()
    {
        MainWindow mainWindow({QStringLiteral("-minimize")}, true);
        // Added before the window is shown, so the alert is already in the list when the link is
        // followed.
        const qint32 id = addAlert(mainWindow, QStringLiteral("lamps"));
        mainWindow.showAtStart();
        QVERIFY(!mainWindow.isVisible());
        auto* notice = mainWindow.findChild<NoticeWindow*>(QStringLiteral("AdvAlertWindow1"));
        QVERIFY(notice);
        // Emitted directly in place of a real click on the notice. The link's target is the
        // alert's id as decimal text.
        emit notice->anchorClicked(QString::number(id));
        QVERIFY(mainWindow.isVisible());
        QVERIFY(!mainWindow.isMinimized());
        QCOMPARE(mainWindow.alertsPane()->openAlertId(), QString::number(id));
        QCOMPARE(mainWindow.alertsPane()->openAlertName(), QStringLiteral("lamps"));
    }

    // A large database whose results are damaged: the start stays quick and
    // silent, the whole check a while later says so once, in plain words and
    // without stopping the window; the next start repairs it and says what
    // was saved.
    void damageFoundWhileRunningIsToldOnce()
    {
        {
            MainWindow first({}, false);
            // One transaction around all the inserts, which would otherwise be committed one by
            // one and take far longer.
            SqlTransaction transaction;
            SqlQuery query;
            for (int i = 0; i < 5; ++i)
                sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, 'lamp')"),
                        {QStringLiteral("alert %1").arg(i)});
            // 16000 titles of 300 characters come to 4.8 million characters, meant to lift the
            // file above the size checked next.
            const QString title(300, QLatin1Char('t'));
            for (int i = 0; i < 16000; ++i)
                sqlExec(query,
                        QStringLiteral("INSERT into auctions (parent, ebayid, auctiontitle, status) "
                                       "VALUES (:S0, :S1, :S2, 'seen')"),
                        {qint32(1 + i % 5), QString::number(i), title});
            QVERIFY(transaction.commit());
        }
        database::close();
        const QString database = dataFolder() + QStringLiteral("DB.mdb");
        // A precondition of the test: at or below this size the start could check the whole file
        // itself, and the damage would not be left for the watch to find.
        QVERIFY(QFileInfo(database).size() > ProvisionPolicy().wholeCheckBytes);
        {
            QFile file(database);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype pages = bytes.size() / 4096;
            // Pages are counted from 1, so page n starts at byte (n - 1) * 4096. From the middle
            // of the file on, every seventh page gets one bit of its first byte flipped; with 1400
            // pages that is 700, 707 and so on up to 1400. The first half of the file stays as it
            // was.
            for (qsizetype page = pages / 2; page <= pages; page += 7)
                bytes[(page - 1) * 4096] = char(bytes[(page - 1) * 4096] ^ 0x01);
            // Written back in place at the same length. The end of the block closes the file
            // before the next start opens it.
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        }

        {
            MainWindow mainWindow({}, false);
            QVERIFY(mainWindow.startupCompleted());
            mainWindow.show();
            DatabaseHealthWatch* watch = mainWindow.databaseHealthWatch();
            QVERIFY(watch);
            // The spy comes before the start of the check, so the signal cannot be missed. The
            // delay is set to zero, and the generous limit allows for reading the whole file.
            QSignalSpy checked(watch, &DatabaseHealthWatch::checked);
            watch->startAfter(std::chrono::milliseconds(0));
            QVERIFY(checked.wait(60000));
            // Collects all boxes with this name, so telling the user twice would be noticed.
            const QList<QMessageBox*> boxes = mainWindow.findChildren<QMessageBox*>(
                QStringLiteral("msgDatabaseDamage"));
            QCOMPARE(boxes.size(), 1);
            QVERIFY(boxes.first()->isVisible());
            // Not modal, so the window stays usable. This is also why no MessageBoxAnswer is
            // needed in this block.
            QVERIFY(!boxes.first()->isModal());
            QCOMPARE(boxes.first()->icon(), QMessageBox::Warning);
            QVERIFY2(boxes.first()->text().contains(QStringLiteral("found damage in its database"))
                         && boxes.first()->text().contains(QStringLiteral("next start")),
                     qPrintable(boxes.first()->text()));
            QCOMPARE(statusOf(mainWindow, QStringLiteral("alert 3")), QStringLiteral("Idle"));
        }
        database::close();

        // The repairing start reports in a modal box inside the constructor, so the answer has to
        // be ready beforehand.
        MessageBoxAnswer answer;
        MainWindow next({}, false);
        QVERIFY(next.startupCompleted());
        // The number matches the five alerts inserted above: all of them must survive the repair.
        QVERIFY2(answer.text.contains(QStringLiteral("5 alert(s)")), qPrintable(answer.text));
        QCOMPARE(statusOf(next, QStringLiteral("alert 4")), QStringLiteral("Idle"));
    }

    // A single click on the tray icon hides a window on view and brings back
    // a hidden or minimised one; a double click always shows it.
    void trayClicksShowOrHide_data()
    {
        QTest::addColumn<QString>("before"); // "shown", "hidden", "minimised"
        // The activation reason travels as a plain int and is cast back to the enum where the
        // signal is emitted.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("click on a shown window") << "shown" << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("click on a hidden window") << "hidden" << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("click on a minimised window") << "minimised" << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double click, shown") << "shown" << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("double click, hidden") << "hidden" << int(QSystemTrayIcon::DoubleClick) << true;
    }

    void trayClicksShowOrHide()
    {
        QFETCH(QString, before);
        QFETCH(int, reason);
        QFETCH(bool, shownAfter);
        MainWindow mainWindow({}, true);
        mainWindow.showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        if (before == QLatin1String("hidden"))
            mainWindow.hide();
        else if (before == QLatin1String("minimised"))
            mainWindow.setWindowState(Qt::WindowMinimized);

        auto* tray = mainWindow.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"));
        // Emitting the signal stands in for the mouse, so no real tray has to be there to click
        // on.
        emit tray->activated(QSystemTrayIcon::ActivationReason(reason));
        // isVisible() stays true for a minimised window, so being on view takes both conditions.
        QCOMPARE(mainWindow.isVisible() && !mainWindow.isMinimized(), shownAfter);
    }

    void trayQuitWhileHiddenNeverShowsTheWindow()
    {
        MainWindow mainWindow({QStringLiteral("-minimize")}, true);
        // Installed before showAtStart and kept through the quit. A window that flashed up and
        // vanished again would pass a check of isVisible() at the end, but not this count.
        ShowCounter counter(&mainWindow);
        QSignalSpy ending(&mainWindow, &MainWindow::programEnding);
        mainWindow.showAtStart();
        action(mainWindow, "actTrayQuit")->trigger();
        QCOMPARE(ending.count(), 1);
        QCOMPARE(counter.shows, 0);
    }
};

QUORVEL_TEST_GUI_MAIN(TestMainWindow)
#include "tst_main_window.moc"

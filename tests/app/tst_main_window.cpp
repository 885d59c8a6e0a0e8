#include "TempHome.h"
#include "base/LogSinks.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "app/Startup.h"
#include "app/frmMain.h"
#include "app/untQuorvelAlert.h"
#include "base/Globals.h"
#include "checking/NoticeWindow.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "storage/Sql.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace quorvel;

namespace {

QString dataFolder()
{
    return DefaultDataFolder();
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
    QFile::remove(path);
}

// Answers the next modal message box with OK and remembers what it showed.
class MessageBoxAnswer : public QObject
{
public:
    MessageBoxAnswer()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_poll.stop();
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
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

QAction* action(const QWidget& window, const char* name)
{
    return window.findChild<QAction*>(QLatin1String(name));
}

// Stores an alert and shows it in the window's list; returns its id.
qint32 addAlert(TForm1& form, const QString& name)
{
    SqlQuery query;
    SqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
            {name, QStringLiteral("brass lamp")});
    SqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    form.alertsPane()->LoadAlertList();
    return query.integer(QStringLiteral("id"));
}

QString statusOf(const TForm1& form, const QString& name)
{
    const auto* list = form.findChild<AlertList*>(QStringLiteral("lvAlerts"));
    const QTreeWidgetItem* row = list ? list->RowByName(name) : nullptr;
    return row ? row->text(kStatusColumn) : QStringLiteral("<no row>");
}

void writeForeignAutostartEntry()
{
    QDir().mkpath(QFileInfo(Autostart::EntryPath()).absolutePath());
    QFile entry(Autostart::EntryPath());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=\"/opt/elsewhere/quorvel-alert\"  -minimize\n");
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        StopLog();
        Database::Close();
        removeTree(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/Quorvel"));
        QFile::remove(SettingsStore::filePath());
        Autostart::Disable();
    }

    void cleanup()
    {
        StopLog();
        Database::Close();
    }

    void firstStartProvisionsTheDataFolder()
    {
        QVERIFY(!QFileInfo::exists(dataFolder()));
        TForm1 form({}, false);
        QVERIFY(form.startupCompleted());
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("DB.mdb")));
        QVERIFY(Database::IsOpen());
        QVERIFY(!LogActive());
        QVERIFY(!QFileInfo::exists(LogFilePathIn(dataFolder())));
    }

    void titleAndTrayHintFollowTheFinalCaption()
    {
        TForm1 form({}, false);
        QVERIFY(form.windowTitle().endsWith(QStringLiteral(" v1.4.0")));
        QCOMPARE(gbApplicationTitle, form.windowTitle());
        QCOMPARE(form.findChild<QSystemTrayIcon*>(QStringLiteral("trayIcon"))->toolTip(), form.windowTitle());
    }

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
        QTest::newRow("second ignored")
            << QStringList{QStringLiteral("x"), QStringLiteral("-minimize")} << false << true << true;
    }

    void argumentsOfTheWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, minimized);
        QFETCH(bool, fileLog);
        QFETCH(bool, anyLog);
        TForm1 form(arguments, false);
        QCOMPARE(form.startMinimized(), minimized);
        QCOMPARE(LogActive(), anyLog);
        QCOMPARE(QFileInfo::exists(LogFilePathIn(dataFolder())), fileLog);
    }

    void resetOnlyWhenNoUpdateMarker_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("dlcatsKept");
        QTest::newRow("plain /x") << false << false;
        QTest::newRow("/x after an update") << true << true;
    }

    void resetOnlyWhenNoUpdateMarker()
    {
        QFETCH(bool, marker);
        QFETCH(bool, dlcatsKept);
        QDir().mkpath(dataFolder());
        const QString markerPath = dataFolder() + kUpdateMarkerName;
        if (marker) {
            QFile file(markerPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SettingsStore().writeString(keys::kTallyhawk, QStringLiteral("dlcats"), QStringLiteral("03/04/2026"));

        TForm1 form({QStringLiteral("/x")}, false);
        QVERIFY(!QFile::exists(markerPath));
        QCOMPARE(SettingsStore().valueExists(keys::kTallyhawk, QStringLiteral("dlcats")), dlcatsKept);
    }

    void startWithWindowsWritesAndRemovesTheEntry()
    {
        TForm1 form({}, false);
        QAction* item = action(form, "actStartWithWindows");
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());

        item->trigger();
        QVERIFY(item->isChecked());
        QFile entry(Autostart::EntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString expected = QStringLiteral("Exec=\"") + QDir::toNativeSeparators(ProgramFilePath())
                                 + QStringLiteral("\"  -minimize");
        QVERIFY2(QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')).contains(expected),
                 qPrintable(expected));
        entry.close();

        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!QFile::exists(Autostart::EntryPath()));
    }

    void foreignEntryStillChecksTheItem()
    {
        writeForeignAutostartEntry();
        TForm1 form({}, false);
        QAction* item = action(form, "actStartWithWindows");
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!QFile::exists(Autostart::EntryPath()));
    }

    void unwritableDataFolderShowsTheErrorAndStaysUp()
    {
        removeTree(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/Quorvel"));
        QFile blocker(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + QStringLiteral("/Quorvel"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        writeForeignAutostartEntry();

        MessageBoxAnswer answer;
        TForm1 form({}, false);
        QVERIFY(!answer.text.isEmpty());
        QCOMPARE(answer.icon, QMessageBox::Critical);
        QCOMPARE(answer.buttonCount, 1);
        QVERIFY(!form.startupCompleted());
        QVERIFY(!Database::IsOpen());
        // The steps after the failure did not run.
        QVERIFY(!action(form, "actStartWithWindows")->isChecked());

        form.ShowAtStart();
        QVERIFY(form.isVisible());
        QVERIFY(form.windowTitle().endsWith(QStringLiteral(" v1.4.0")));
    }

    void frameLayout()
    {
        TForm1 form({}, false);
        form.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* central = form.centralWidget();
        QCOMPARE(central->width(), 827);
        QCOMPARE(central->height() + form.statusBar()->height(), 727);
        QCOMPARE(central->mapTo(&form, QPoint(0, 0)).y(), form.menuBar()->height());
        QCOMPARE(form.findChild<QWidget*>(QStringLiteral("pnlTop"))->height(), 313);
        QCOMPARE(form.findChild<QSplitter*>(QStringLiteral("splMain"))->handleWidth(), 3);
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("pnlResults"))->isVisible());
        QVERIFY(form.statusBar()->currentMessage().isEmpty());
        auto* templateButton = form.findChild<QAbstractButton*>(QStringLiteral("QuorvelColors"));
        QVERIFY(templateButton);
        QVERIFY(!templateButton->isVisible());
    }

    // The skin finds the window's own controls by name: a name that drifts
    // leaves the edition showing what it does not offer.
    void editionSkinReachesTheWindowsControls()
    {
        TForm1 form({}, false);
        form.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        auto* settings = form.findChild<QTabWidget*>(QStringLiteral("pcAlertSettings"));
        QVERIFY(settings);
        QStringList visibleTabs;
        for (int index = 0; index < settings->count(); ++index) {
            if (settings->isTabVisible(index))
                visibleTabs << settings->tabText(index);
        }
        QCOMPARE(visibleTabs, (QStringList{QStringLiteral(" General Settings"),
                                           QStringLiteral(" Automatic Mode "),
                                           QStringLiteral(" Misc Options")}));
        QCOMPARE(settings->styleSheet(), form.findChild<QTabWidget*>(QStringLiteral("pcResults"))->styleSheet());
        QVERIFY(!settings->styleSheet().isEmpty());

        for (const char* name : {"pnlTop", "pnlAlertList", "pnlEditor", "pnlButtons", "pnlResults",
                                 "pnlResultsHeader", "tsGeneral", "tsAutoMode", "tsMisc"}) {
            const QWidget* widget = form.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget, name);
            QVERIFY2(widget->autoFillBackground(), name);
            QVERIFY2(widget->palette().color(QPalette::Window) == kEditionGrey, name);
        }

        const auto* base = form.findChild<QLabel*>(QStringLiteral("imgBanner"));
        const auto* edition = form.findChild<QLabel*>(QStringLiteral("imgEditionBanner"));
        QVERIFY(base && edition);
        QVERIFY(!base->isVisible());
        QVERIFY(edition->isVisible());
        QCOMPARE(edition->pixmap().toImage(), QPixmap(kEditionBannerPicture).toImage());
        QCOMPARE(base->pixmap().toImage(), QPixmap(kBaseBannerPicture).toImage());
    }

    void minimiseHidesIntoAnExistingTray()
    {
        TForm1 form({}, true);
        form.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showMinimized();
        QTRY_VERIFY(!form.isVisible());

        action(form, "actShowTallyhawk")->trigger();
        QVERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
    }

    void withoutTrayMinimiseStaysOrdinary()
    {
        TForm1 form({}, false);
        form.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showMinimized();
        QTest::qWait(50);
        QVERIFY(form.isVisible());
        QVERIFY(form.isMinimized());
    }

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
        TForm1 form({QStringLiteral("-minimize")}, trayAvailable);
        form.ShowAtStart();
        QCOMPARE(form.isVisible(), visible);
        QVERIFY(visible == form.isMinimized());
    }

    void quitEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("quitAction");
        QTest::newRow("Program menu") << QByteArray("actQuit");
        QTest::newRow("tray menu") << QByteArray("actTrayQuit");
    }

    void quitEndsTheProgram()
    {
        QFETCH(QByteArray, quitAction);
        TForm1 form({}, false);
        QSignalSpy ending(&form, &TForm1::programEnding);
        form.ShowAtStart();
        action(form, quitAction.constData())->trigger();
        QCOMPARE(ending.count(), 1);
        QVERIFY(!form.isVisible());
    }

    void checkReportsReachTheAlertRow()
    {
        TForm1 form({}, false);
        const qint32 id = addAlert(form, QStringLiteral("lamps"));
        CheckReporter& reporter = form;
        reporter.ShowStatus(QStringLiteral("lamps"), id, QStringLiteral("Fetching data"));
        QCOMPARE(statusOf(form, QStringLiteral("lamps")), QStringLiteral("Fetching data"));
        reporter.FinishCheck(QStringLiteral("lamps"), id);
        QCOMPARE(statusOf(form, QStringLiteral("lamps")), QStringLiteral("Idle"));
    }

    void alertListLoadedAtStart()
    {
        {
            TForm1 first({}, false);
            addAlert(first, QStringLiteral("clocks"));
        }
        Database::Close();
        TForm1 form({}, false);
        QCOMPARE(statusOf(form, QStringLiteral("clocks")), QStringLiteral("Idle"));
    }

    void noticeLinkBringsTheWindowBackWithTheAlert()
    {
        TForm1 form({QStringLiteral("-minimize")}, true);
        const qint32 id = addAlert(form, QStringLiteral("lamps"));
        form.ShowAtStart();
        QVERIFY(!form.isVisible());
        auto* notice = form.findChild<NoticeWindow*>(QStringLiteral("AdvAlertWindow1"));
        QVERIFY(notice);
        emit notice->anchorClicked(QString::number(id));
        QVERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
        QCOMPARE(form.alertsPane()->OpenAlertId(), QString::number(id));
        QCOMPARE(form.alertsPane()->OpenAlertName(), QStringLiteral("lamps"));
    }

    void trayQuitWhileHiddenNeverShowsTheWindow()
    {
        TForm1 form({QStringLiteral("-minimize")}, true);
        ShowCounter counter(&form);
        QSignalSpy ending(&form, &TForm1::programEnding);
        form.ShowAtStart();
        action(form, "actTrayQuit")->trigger();
        QCOMPARE(ending.count(), 1);
        QCOMPARE(counter.shows, 0);
    }
};

QUORVEL_TEST_GUI_MAIN(TestMainWindow)
#include "tst_main_window.moc"

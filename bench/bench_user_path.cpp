// The program as a user meets it: 20 alerts of 5,000 stored results each
// (100,000 rows), the real window at a normal size, an alert opened by a
// click in the alert list and its page brought to the front, pictures from a
// local server or from one that is not there; then the window hidden to the
// tray for a minute and shown again.
//
// Each scenario runs in a fresh copy of this program (started again with
// --scenario), so none inherits another's memory. Figures cover all of the
// program's processes (the web engine runs in processes of its own) except
// the picture server; the main process's busy time is its CPU time from the
// click until it stops growing, whichever of its threads spent it.
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertList.h"
#include "app/MainWindow.h"
#include "results/ResultsPanel.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int kAlerts = 20;
constexpr int kRowsPerAlert = 5000;
constexpr int kSmallAlertRows = 40;
constexpr int kWindowWidth = 1200;
constexpr int kWindowHeight = 900;
constexpr int kPssAfterClickMs = 10000;
constexpr int kIdleSampleMs = 30000;
constexpr int kTrayMs = 60000;
constexpr int kQuietMs = 1500;
constexpr int kCpuSampleMs = 100;
constexpr int kSettleTimeoutMs = 60000;
// Long enough that a slow return is reported as its time, not as a failure.
constexpr int kBackTimeoutMs = 30000;

enum class Scenario { Served, Failing, Small };

struct Options
{
    Scenario scenario = Scenario::Served;
    QString label;
};

qint64 mainCpuTicks()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

double ticksToSeconds(qint64 ticks)
{
    return double(ticks) / double(clockTicksPerSecond());
}

double treePssMb()
{
    printProcessTree(QCoreApplication::applicationPid());
    return double(processTreePssKb(QCoreApplication::applicationPid())) / 1024;
}

// A port on 127.0.0.1 where nothing listens: every picture fails at once.
QString deadHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Clicks the alert's row in the list as a mouse does, from inside the event
// loop so that the time the click takes counts as a stall, then brings the
// page to the front; returns the main process's busy time in seconds until
// its CPU time stops growing, and the longest stall meanwhile.
struct ClickFigures
{
    double busySeconds = 0;
    double longestStallMs = 0;
    bool loaded = false;
};

ClickFigures clickAlert(MainWindow& mainWindow, const QString& alertName)
{
    auto* list = mainWindow.findChild<AlertList*>();
    auto* panel = mainWindow.findChild<ResultsPanel*>();
    QTreeWidgetItem* row = list ? list->rowByName(alertName) : nullptr;
    if (!row || !panel)
        return {};
    list->scrollToItem(row);
    const QPoint point = list->visualItemRect(row).center();

    ClickFigures figures;
    const qint64 start = mainCpuTicks();
    qint64 lastSeen = start;
    QElapsedTimer sinceGrowth;
    sinceGrowth.start();
    QElapsedTimer sinceSample;
    sinceSample.start();
    bool clicked = false;
    QTimer::singleShot(0, list, [&] {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
        // The user looks at the pictures: the page's tab to the front.
        panel->showPageTab();
        clicked = true;
    });
    std::unique_ptr<QSignalSpy> loaded;
    figures.longestStallMs = longestStallUntil(
        [&] {
            if (clicked && !loaded && panel->pageView())
                loaded = std::make_unique<QSignalSpy>(panel->pageView(), &QWebEngineView::loadFinished);
            // Read seldom: at every 5 ms tick the reading alone cost the
            // process more than the click's whole work.
            if (sinceSample.elapsed() >= kCpuSampleMs) {
                sinceSample.restart();
                const qint64 now = mainCpuTicks();
                if (now > lastSeen + 1) {
                    lastSeen = now;
                    sinceGrowth.restart();
                }
            }
            return loaded && !loaded->isEmpty() && sinceGrowth.elapsed() >= kQuietMs;
        },
        kSettleTimeoutMs);
    figures.loaded = loaded && !loaded->isEmpty();
    figures.busySeconds = ticksToSeconds(lastSeen - start);
    return figures;
}

// Hides the window as the minimise button does with a tray, waits, and shows
// it again as the tray icon does; returns the PSS while hidden and the time
// until the page is back on screen.
void hideToTrayAndBack(MainWindow& mainWindow, const Options& options)
{
    mainWindow.showMinimized();
    waitMs(kTrayMs);
    printFigure(qPrintable(options.label + QStringLiteral(": in the tray 60 s (PSS)")), treePssMb(), "MB", "<= 80");

    auto* panel = mainWindow.findChild<ResultsPanel*>();
    // A released engine shows the page again once its new view has loaded it.
    const bool released = panel->pageView() == nullptr;
    std::printf("page engine released while hidden: %s\n", released ? "yes" : "no");
    QElapsedTimer clock;
    clock.start();
    mainWindow.showMainWindow();
    std::unique_ptr<QSignalSpy> loaded;
    bool shown = false;
    longestStallUntil(
        [&] {
            QWebEngineView* view = panel->pageView();
            if (!view)
                return false;
            if (released && !loaded)
                loaded = std::make_unique<QSignalSpy>(view, &QWebEngineView::loadFinished);
            shown = view->isVisible() && (!released || !loaded->isEmpty());
            return shown;
        },
        kBackTimeoutMs);
    printFigure(qPrintable(options.label + QStringLiteral(": page back after the tray")),
                shown ? double(clock.elapsed()) : -1, "ms", "<= 300");
}

int runScenario(const Options& options)
{
    test::TempHome home;
    prepareWebEngine();
    int argc = 1;
    char name[] = "bench_user_path";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    test::ServiceProcess service;
    if (!serviceReady(service))
        return 1;
    const QString pictureHost = options.scenario == Scenario::Failing ? deadHost() : service.host();

    if (!createDatabase(home.dataFolder()))
        return 1;
    QString clicked;
    for (int i = 0; i < kAlerts; ++i) {
        const QString alertName = QStringLiteral("Alert %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const qint32 id = insertAnytimeAlert(alertName, QStringLiteral("lot"));
        storeResults(id, kRowsPerAlert, 3000000000LL + qint64(i) * kRowsPerAlert, pictureHost);
        if (i == 1)
            clicked = alertName;
    }
    const qint32 small = insertAnytimeAlert(QStringLiteral("Phone cases"), QStringLiteral("phone cases"));
    storeResults(small, kSmallAlertRows, 2900000000LL, pictureHost);
    if (options.scenario == Scenario::Small)
        clicked = QStringLiteral("Phone cases");
    database::close();

    MainWindow mainWindow(QStringList{}, true);
    if (!mainWindow.startupCompleted()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    mainWindow.showAtStart();
    mainWindow.setGeometry(20, 20, kWindowWidth, kWindowHeight);
    waitMs(3000);
    // What the measuring loop costs by itself, for reading the busy figure.
    const qint64 beforeCalibration = mainCpuTicks();
    longestStallDuring(3000);
    std::printf("measuring loop alone, 3 s: %.2f s of the main process's CPU\n",
                ticksToSeconds(mainCpuTicks() - beforeCalibration));

    QElapsedTimer sinceClick;
    sinceClick.start();
    const ClickFigures click = clickAlert(mainWindow, clicked);
    if (!click.loaded) {
        std::fprintf(stderr, "the page did not load after the click\n");
        return 1;
    }
    const QString label = options.label;
    waitMs(qMax(0, kPssAfterClickMs - int(sinceClick.elapsed())));
    if (options.scenario == Scenario::Small) {
        printFigure(qPrintable(label + QStringLiteral(": memory 10 s after the click (PSS)")), treePssMb(), "MB",
                    "<= 150");
        return 0;
    }
    printFigure(qPrintable(label + QStringLiteral(": memory 10 s after the click (PSS)")), treePssMb(), "MB", "<= 250");
    printFigure(qPrintable(label + QStringLiteral(": main process busy after the click")), click.busySeconds, "s",
                "<= 0.5");
    printFigure(qPrintable(label + QStringLiteral(": longest UI stall after the click")), click.longestStallMs, "ms",
                "<= 50");
    printFigure(qPrintable(label + QStringLiteral(": idle CPU, page on screen, 30 s")), idleCpuPercent(kIdleSampleMs),
                "%core", "< 0.5");
    if (options.scenario == Scenario::Served)
        hideToTrayAndBack(mainWindow, options);
    mainWindow.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* scenarioOption = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scenario") == 0)
            scenarioOption = argv[i + 1];
    }
    if (scenarioOption) {
        Options options;
        if (std::strcmp(scenarioOption, "failing") == 0) {
            options = {Scenario::Failing, QStringLiteral("list click, 5,000, pictures fail")};
        } else if (std::strcmp(scenarioOption, "small") == 0) {
            options = {Scenario::Small, QStringLiteral("list click, 40 results")};
        } else {
            options = {Scenario::Served, QStringLiteral("list click, 5,000, pictures served")};
        }
        return runScenario(options);
    }

    // Each scenario in a process of its own; their figures go straight to
    // this program's output.
    int status = 0;
    for (const char* scenario : {"served", "failing", "small"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--scenario"), QString::fromLatin1(scenario)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "scenario %s failed\n", scenario);
            status = 1;
        }
    }
    return status;
}

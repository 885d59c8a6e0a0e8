// Memory (proportional set size of the program's process and all its
// children, the web engine's included) and idle CPU of the real main window:
// after start-up with no alert opened, after an alert with a few dozen
// results has been shown, and after an alert with 5,000 results.
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "app/MainWindow.h"
#include "results/ResultsPanel.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <vector>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int kSmallAlertRows = 40;
constexpr int kLargeAlertRows = 5000;
constexpr int kSettleMs = 4000;
constexpr int kIdleSampleMs = 10000;
constexpr int kReadings = 3;

double pssMb()
{
    printProcessTree(QCoreApplication::applicationPid());
    std::vector<double> readings;
    for (int i = 0; i < kReadings; ++i) {
        readings.push_back(double(processTreePssKb(QCoreApplication::applicationPid())) / 1024);
        longestStallDuring(300);
    }
    return median(readings);
}

// Opens the alert as a notice link does and waits until its page has loaded.
bool showAlert(MainWindow& mainWindow, qint32 alertId)
{
    auto* panel = mainWindow.findChild<ResultsPanel*>();
    if (!panel)
        return false;
    // The page is drawn only with its tab in front.
    panel->showPageTab();
    mainWindow.openAlertFromNotice(QString::number(alertId));
    if (!panel->pageView())
        return false;
    QSignalSpy loaded(panel->pageView(), &QWebEngineView::loadFinished);
    longestStallUntil([&] { return !loaded.isEmpty(); }, 30000);
    longestStallDuring(kSettleMs);
    return !loaded.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    test::ServiceProcess service;
    if (!serviceReady(service))
        return 1;

    if (!createDatabase(home.dataFolder()))
        return 1;
    const qint32 small = insertAnytimeAlert(QStringLiteral("Phone cases"), QStringLiteral("phone cases"));
    const qint32 large = insertAnytimeAlert(QStringLiteral("Everything"), QStringLiteral("lot"));
    storeResults(small, kSmallAlertRows, 3000000000LL, service.host());
    storeResults(large, kLargeAlertRows, 3100000000LL, service.host());
    database::close();

    const double before = double(processTreePssKb(QCoreApplication::applicationPid())) / 1024;
    MainWindow mainWindow(QStringList{}, false);
    if (!mainWindow.startupCompleted()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    mainWindow.showAtStart();
    longestStallDuring(kSettleMs);
    std::printf("the benchmark before the window: %.1f MB (counted, as the program's own start)\n", before);

    printFigure("memory after start-up, no alert opened (PSS)", pssMb(), "MB", "<= 90");
    printFigure("idle CPU, window shown, nothing opened", idleCpuPercent(kIdleSampleMs), "%core", "< 0.5");
    if (!showAlert(mainWindow, small))
        std::fprintf(stderr, "the small alert's page did not load\n");
    printFigure("memory after an alert of 40 results (PSS)", pssMb(), "MB", "<= 130");
    if (!showAlert(mainWindow, large))
        std::fprintf(stderr, "the large alert's page did not load\n");
    printFigure("memory after an alert of 5,000 results (PSS)", pssMb(), "MB", "<= 250");
    printFigure("idle CPU, 5,000 results on screen", idleCpuPercent(kIdleSampleMs), "%core", "< 0.5");
    mainWindow.close();
    database::close();
    return 0;
}

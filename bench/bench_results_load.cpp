// Measures loadResults of an alert holding 5,000 stored results (100,000
// rows in all) in the results panel shown on its page tab: the time from the
// call until the grid is filled and the page handed to the view, the UI
// thread's processor time meanwhile (the rows are read beside it), and the
// longest stretch of the UI thread until the page has loaded.
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "TempHome.h"
#include "alerts/AlertRecord.h"
#include "base/ProgramWide.h"
#include "platform/Folders.h"
#include "results/ResultsPanel.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr qint32 kAlert = 1;
constexpr int kAlertRows = 5000;
constexpr int kOtherAlerts = 19; // 95,000 rows more
constexpr int kRounds = 7;
constexpr int kRenderWaitMs = 20000;

} // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    prepareWebEngine();
    QApplication app(argc, argv);

    const QString folder = home.dataFolder();
    if (!createDatabase(folder))
        return 1;
    storeResults(kAlert, kAlertRows, 3000000000LL, QStringLiteral("127.0.0.1:9"));
    for (int other = 0; other < kOtherAlerts; ++other)
        storeResults(kAlert + 1 + other, kAlertRows, 4000000000LL + other * kAlertRows, QStringLiteral("127.0.0.1:9"));
    programWide.dataFolder = folder;
    programWide.templateFile = QStringLiteral("_smytmpf.dat");

    QWidget window;
    window.resize(1100, 800);
    auto* panel = new ResultsPanel(&window);
    panel->resize(window.size());
    window.show();
    panel->showPageTab();

    std::vector<double> loadRounds;
    std::vector<double> cpuRounds;
    std::vector<double> stallRounds;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<QSignalSpy> loaded;
        QElapsedTimer clock;
        double loadMs = -1;
        double cpuMs = -1;
        const double cpuBefore = threadCpuMs();
        const QMetaObject::Connection watch = QObject::connect(panel, &ResultsPanel::resultsShown, [&] {
            loadMs = double(clock.nsecsElapsed()) / 1e6;
            cpuMs = threadCpuMs() - cpuBefore;
            // The page was handed to the view just now; it loads later.
            loaded = std::make_unique<QSignalSpy>(panel->pageView(), &QWebEngineView::loadFinished);
        });
        clock.start();
        panel->loadResults(QString::number(kAlert), kAllAuctions, 6, QStringLiteral("Phone cases"));
        const double stallMs = longestStallUntil([&] { return loaded && !loaded->isEmpty(); }, kRenderWaitMs);
        QObject::disconnect(watch);
        // What follows the load event: layout and paint of the rows in view.
        const double afterMs = longestStallDuring(1000);
        std::printf("round %d: shown after %.1f ms (UI thread CPU %.1f ms), longest stall until the page loaded "
                    "%.1f ms, after %.1f ms\n",
                    round, loadMs, cpuMs, stallMs, afterMs);
        // The first load also starts the web engine; it is reported apart.
        if (round == 0) {
            printFigure("results load, first (starts the web engine)", loadMs, "ms");
            continue;
        }
        loadRounds.push_back(loadMs);
        cpuRounds.push_back(cpuMs);
        stallRounds.push_back(qMax(stallMs, afterMs));
    }
    std::printf("alert rows: %d, rows in all: %d, rounds: %d\n", kAlertRows, kAlertRows * (kOtherAlerts + 1), kRounds);
    printFigure("results load, 5,000 rows (median)", median(loadRounds), "ms", "<= 150");
    printFigure("results load, 5,000 rows, UI thread CPU (median)", median(cpuRounds), "ms", "<= 150");
    printFigure("longest UI stall while the page renders (median)", median(stallRounds), "ms", "<= 50");
    database::close();
    return 0;
}

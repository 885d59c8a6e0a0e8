// Importing 20,000 alerts from one file into a database that holds 200, as
// "Import alerts…" does: the import itself (read, check, store), the list
// filled with the new rows, and a scheduler pass over all of them, each as
// time on the UI thread. Every imported alert checks automatically, so the
// pass writes a countdown into each row.
//
//   bench_alerts_import [--rounds N] [--alerts N]   (defaults 3 and 20000)
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "alerts/AlertsTransfer.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <vector>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int kStoredAlerts = 200;

// Name and keywords are distinct for each alert, while the settings repeat in short cycles: alert
// 9 gets searchtype 1, startedwithin 2 and automatic 4.
QByteArray alertsFile(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Imported lot %1 of brass lamps").arg(i)},
                                {QStringLiteral("keywords"), QStringLiteral("\"brass lamp\" lot%1").arg(i)},
                                {QStringLiteral("searchtype"), i % 2},
                                {QStringLiteral("startedwithin"), i % 7},
                                {QStringLiteral("Eautomatic"), true},
                                {QStringLiteral("automatic"), i % 5},
                                {QStringLiteral("country"), QStringLiteral("United Kingdom")},
                                {QStringLiteral("minPrice"), QStringLiteral("10")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("alerts"), list}}).toJson(QJsonDocument::Indented);
}

// Nanoseconds keep the fractions that elapsed(), in whole milliseconds, would lose.
double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it.
    test::TempHome home;
    QApplication app(argc, argv);
    const int rounds = int(numberOption(argc, argv, "--rounds", 3));
    const int count = int(numberOption(argc, argv, "--alerts", 20000));
    QDir().mkpath(home.dataFolder());
    const QString file = home.dataFolder() + QStringLiteral("alerts.json");
    {
        // The block closes the file, so that its content is fully written out before the first
        // import reads it. Every round imports this same file.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(alertsFile(count)) < 0)
            return 1;
    }

    std::vector<double> importRounds;
    std::vector<double> listRounds;
    std::vector<double> passRounds;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts from a new database, so no alerts imported earlier are in it. The last
        // round's pane is already destroyed here, being local to the loop.
        database::close();
        QFile::remove(home.dataFolder() + QStringLiteral("DB.mdb"));
        if (!createDatabase(home.dataFolder()))
            return 1;
        {
            // The stored alerts must be committed before the pane loads its list below.
            SqlTransaction transaction;
            SqlQuery query;
            for (int i = 0; i < kStoredAlerts; ++i)
                sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, 'lamp')"),
                        {QStringLiteral("Stored alert %1").arg(i)});
            transaction.commit();
        }
        AlertsPane pane;
        pane.resize(800, 300);
        pane.show();
        pane.loadAlertList();
        // Handles the events that showing and filling the pane left behind, so that they do not
        // fall into the times measured next.
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        const ImportOutcome outcome = importAlertsFromFile(file);
        importRounds.push_back(elapsedMs(timer));
        // A short import would give a time that looks good, so a differing count ends the run too;
        // the printed error may then be empty.
        if (!outcome.error.isEmpty() || int(outcome.added.size()) != count) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(outcome.error));
            return 1;
        }
        timer.restart();
        pane.addImportedAlerts(outcome.added);
        // Kept inside the measured time, so that work the pane leaves to the event loop, such as
        // painting, counts as well.
        QApplication::processEvents();
        listRounds.push_back(elapsedMs(timer));
        timer.restart();
        // Runs on the same pane, so the pass covers the 200 stored rows besides the imported ones.
        pane.runSchedulerPass();
        QApplication::processEvents();
        passRounds.push_back(elapsedMs(timer));
        std::printf("round %d: import %.1f ms, list %.1f ms, pass %.1f ms\n", round, importRounds.back(),
                    listRounds.back(), passRounds.back());
    }
    database::close();

    // With three rounds of 1500, 1700 and 2500 ms this prints 1700, so one slow round does not
    // decide the figure. Names and targets are written for the default count, and missing a target
    // does not change the exit code.
    printFigure("import 20k alerts (median)", median(importRounds), "ms", "<= 2000");
    printFigure("list the 20k imported (median)", median(listRounds), "ms", "<= 1000");
    printFigure("scheduler pass over 20k rows (median)", median(passRounds), "ms", "<= 250");
    return 0;
}

// A scheduler pass that finds 200 alerts due at once, in the real main
// window against the real service: the pass's checks run on the real
// workers. Measures the time from the pass until every alert row is back to
// its countdown, and the longest time the window did not answer meanwhile;
// then checks that no write was lost (every alert holds the rows of one
// check, and as many as its answer listed). The same again with new items
// forwarded to a local web address: forwarding must not slow the pass. And
// once more with filters on every alert (a seller excluded, a feedback
// minimum, every condition, relists marked): the lots' details are read and
// kept beside each row.
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertFilters.h"
#include "alerts/AlertList.h"
#include "app/MainWindow.h"
#include "checking/RunningChecks.h"
#include "notices/NoticeCommands.h"
#include "notices/NoticeRouter.h"
#include "platform/TickCount.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTimer>
#include <cstdio>
#include <vector>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int kAlerts = 200;
constexpr int kRounds = 3;
constexpr int kPassBoundMs = 60000;
const QStringList kKeywords{QStringLiteral("phone"), QStringLiteral("cases"), QStringLiteral("toys"),
                            QStringLiteral("tools"), QStringLiteral("shirts")};

bool isCountdown(const QString& status)
{
    return status.contains(QStringLiteral("min(s)"));
}

// Every row looks as if its interval ran out an hour ago.
void makeAllDue(AlertList& list)
{
    const QString longAgo = QString::number(tickCount() - 4 * 3600 * 1000);
    for (int i = 0; i < list.rowCount(); ++i) {
        list.row(i)->setText(kLastCheckColumn, longAgo);
        list.row(i)->setText(kStatusColumn, QStringLiteral("Idle"));
    }
}

int rowsBackToCountdown(const AlertList& list)
{
    int count = 0;
    for (int i = 0; i < list.rowCount(); ++i)
        count += isCountdown(list.row(i)->text(kStatusColumn)) ? 1 : 0;
    return count;
}

// Alerts whose rows do not all carry one token, or that hold no rows.
int alertsWithLostWrites()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT a.id AS id, (SELECT COUNT(DISTINCT token) FROM auctions "
                                    "WHERE parent=a.id) AS tokens, (SELECT COUNT(*) FROM auctions "
                                    "WHERE parent=a.id) AS rows FROM alerts a"));
    int lost = 0;
    for (; !query.eof(); query.next())
        lost += query.integer(QStringLiteral("tokens")) != 1 || query.integer(QStringLiteral("rows")) == 0 ? 1 : 0;
    return lost;
}

// Rows without their details, or details without their row.
int rowsWithoutDetails()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT (SELECT COUNT(*) FROM auctions a WHERE NOT EXISTS (SELECT 1 FROM "
                                    "auction_details d WHERE d.parent=a.parent AND d.ebayid=a.ebayid)) + "
                                    "(SELECT COUNT(*) FROM auction_details d WHERE NOT EXISTS (SELECT 1 FROM "
                                    "auctions a WHERE d.parent=a.parent AND d.ebayid=a.ebayid)) AS n"));
    return query.integer(QStringLiteral("n"));
}

// Filters that read the lots' details and keep most of them.
bool filterEveryAlert()
{
    AlertFilters filters;
    filters.excludedSellers = {QStringLiteral("no.such-seller_0")};
    filters.minFeedbackScore = 1;
    for (const ConditionChoice& choice : conditionChoices())
        filters.conditionIds << choice.id;
    filters.markRelists = true;
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts"));
    for (; !query.eof(); query.next()) {
        if (!saveAlertFilters(query.integer(QStringLiteral("id")), filters))
            return false;
    }
    return true;
}

struct PassFigures
{
    double passMs = 0;
    double stallMs = 0;
    int lostWrites = 0;
};

// kRounds passes, the first of them over an empty result table, so every
// item of its answers is new.
PassFigures runRounds(AlertList& list, QTimer& schedulerTimer)
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("DELETE FROM auctions"));
    std::vector<double> passRounds;
    std::vector<double> stallRounds;
    PassFigures figures;
    for (int round = 0; round < kRounds; ++round) {
        makeAllDue(list);
        QElapsedTimer clock;
        clock.start();
        schedulerTimer.start(0); // the next pass, now
        const double stall = longestStallUntil([&] { return rowsBackToCountdown(list) == kAlerts; }, kPassBoundMs);
        const double passMs = double(clock.elapsed());
        const int done = rowsBackToCountdown(list);
        const int lost = alertsWithLostWrites();
        figures.lostWrites += lost;
        std::printf("round %d: %d of %d rows back to their countdown after %.0f ms, longest stall %.1f ms, "
                    "alerts with lost writes %d\n",
                    round, done, kAlerts, passMs, stall, lost);
        passRounds.push_back(done == kAlerts ? passMs : double(kPassBoundMs));
        stallRounds.push_back(stall);
        longestStallDuring(1000);
    }
    figures.passMs = median(passRounds);
    figures.stallMs = median(stallRounds);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // The service's usual rate: a week of listings gives every answer up to a page of items.
    test::ServiceProcess service;
    if (!serviceReady(service))
        return 1;

    if (!createDatabase(home.dataFolder()))
        return 1;
    for (int i = 0; i < kAlerts; ++i) {
        test::AlertFields alert;
        alert.name = QStringLiteral("Alert %1").arg(i + 1, 3, 10, QLatin1Char('0'));
        alert.keywords = kKeywords.at(i % kKeywords.size());
        alert.timeWindow = qint32(6); // anytime
        alert.automaticMode = true;
        alert.intervalCode = 0; // every 5 minutes
        test::insertAlert(alert);
    }
    database::close();

    MainWindow mainWindow(QStringList{}, false);
    if (!mainWindow.startupCompleted()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    mainWindow.showAtStart();
    auto* list = mainWindow.findChild<AlertList*>(QStringLiteral("lvAlerts"));
    auto* schedulerTimer = mainWindow.findChild<QTimer*>(QStringLiteral("Timer1"));
    if (!list || !schedulerTimer || list->rowCount() != kAlerts) {
        std::fprintf(stderr, "no alert list of %d rows\n", kAlerts);
        return 1;
    }
    // Start-up, the web engine's warm-up included, is over long before the
    // first pass of a real run.
    longestStallDuring(4000);

    const PassFigures plain = runRounds(*list, *schedulerTimer);

    // A local web address that takes every forward.
    QHttpServer hook;
    int forwards = 0;
    hook.route(QStringLiteral("/hook"), [&forwards] {
        ++forwards;
        return QHttpServerResponse(QByteArrayLiteral("ok"));
    });
    const quint16 hookPort = hook.listen(QHostAddress::LocalHost);
    NoticeSettings forwarding = mainWindow.noticeCommands()->router()->settings();
    forwarding.forwardToAddress = true;
    forwarding.forwardAddress = QStringLiteral("http://127.0.0.1:%1/hook").arg(hookPort);
    mainWindow.noticeCommands()->router()->setSettings(forwarding);
    const PassFigures forwarded = runRounds(*list, *schedulerTimer);
    longestStallDuring(1000);

    forwarding.forwardToAddress = false;
    mainWindow.noticeCommands()->router()->setSettings(forwarding);
    if (!filterEveryAlert()) {
        std::fprintf(stderr, "the filters were not stored\n");
        return 1;
    }
    const PassFigures filtered = runRounds(*list, *schedulerTimer);
    longestStallDuring(1000);
    const int withoutDetails = rowsWithoutDetails();

    std::printf("alerts: %d, rounds: %d, service at its usual rate; forwards received: %d\n", kAlerts, kRounds,
                forwards);
    printFigure("pass of 200 due alerts, all back to countdown (median)", plain.passMs, "ms", "<= 5000");
    printFigure("longest UI stall during the pass (median)", plain.stallMs, "ms", "<= 100");
    printFigure("pass of 200 due alerts, forwarding on (median)", forwarded.passMs, "ms", "<= 5000");
    printFigure("longest UI stall during the pass, forwarding on (median)", forwarded.stallMs, "ms", "<= 100");
    printFigure("pass of 200 due alerts, filters on (median)", filtered.passMs, "ms", "<= 5000");
    printFigure("longest UI stall during the pass, filters on (median)", filtered.stallMs, "ms", "<= 100");
    printFigure("alerts with a lost write, all rounds", plain.lostWrites + forwarded.lostWrites + filtered.lostWrites,
                "alerts", "0");
    printFigure("rows and details apart, filters on", withoutDetails, "rows", "0");
    mainWindow.close();
    database::close();
    return 0;
}

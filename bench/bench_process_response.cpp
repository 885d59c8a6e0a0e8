// Measures the response processing: a 100-item answer stored into a
// database that already holds 100,000 rows of other alerts.
#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "QuietCheckSession.h"
#include "SampleAnswer.h"
#include "checking/CheckSession.h"
#include "checking/ResponseProcessing.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

using namespace quorvel;
using quorvel::bench::median;
using quorvel::bench::printFigure;
using quorvel::bench::threadCpuMs;

namespace {

constexpr int kOtherRows = 100000;
constexpr int kOtherAlerts = 100;
constexpr int kItems = 100;
constexpr int kRounds = 20;
constexpr qint32 kFirstAlert = 1000; // far from the other alerts' ids

void seedOtherAlerts()
{
    SqlTransaction transaction;
    SqlQuery query;
    for (int i = 0; i < kOtherRows; ++i) {
        sqlExec(query,
                QStringLiteral("INSERT INTO auctions (parent,ebayid,auctiontitle,price,token,status,pic) "
                               "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6)"),
                {qint32(2 + i % kOtherAlerts), QString::number(1000000000LL + i),
                 QStringLiteral("Another alert's item"), QStringLiteral("1.00"), QStringLiteral("OTHERTOKEN01"),
                 QStringLiteral("seen"), QStringLiteral("pics.example.com/other.jpg")});
    }
    transaction.commit();
}

struct Round
{
    double wallMs = 0;
    double cpuMs = 0; // this thread's CPU time: what the round costs on a machine others keep busy
};

// One processing of the answer for the alert under a fresh token.
Round timedRound(const QString& answer, qint32 alert, int round)
{
    CheckRequest request;
    request.timeWindow = 25056000;
    AuctionItem item;
    item.alertId = alert;
    item.runToken = QStringLiteral("RUN%1").arg(round, 9, 10, QLatin1Char('0'));
    test::QuietCheckSession session(QDateTime(QDate(2020, 6, 15), QTime(12, 0)));
    QElapsedTimer clock;
    const double cpuBefore = threadCpuMs();
    clock.start();
    processResponse(answer, QStringLiteral("Bench"), request, item, session);
    return {double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpuBefore};
}

void printFigures(const char* what, const std::vector<Round>& rounds, const char* target)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Round& round : rounds) {
        wall.push_back(round.wallMs);
        cpu.push_back(round.cpuMs);
    }
    printFigure(what, median(wall), "ms", target);
    printFigure((std::string(what) + ", CPU time").c_str(), median(cpu), "ms", target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!quorvel::bench::openTemplateDatabase(dir.path()))
        return 1;
    seedOtherAlerts();
    const QString answer = test::sampleAnswer(kItems, 3000000000LL);

    // A new alert each round: every item is inserted as new.
    std::vector<Round> insertRounds;
    for (int round = 0; round < kRounds; ++round)
        insertRounds.push_back(timedRound(answer, kFirstAlert + round, round));
    // The same alert again: every item is refreshed as seen.
    std::vector<Round> refreshRounds;
    for (int round = 0; round < kRounds; ++round)
        refreshRounds.push_back(timedRound(answer, kFirstAlert, kRounds + round));

    std::printf("rows of other alerts: %d, items per answer: %d, rounds: %d\n", kOtherRows, kItems, kRounds);
    printFigures("100 new items beside 100,000 rows (median)", insertRounds, "<= 5");
    printFigures("100 refreshed items beside 100,000 rows (median)", refreshRounds, "<= 4");
    return 0;
}

// Measures the response processing: a 100-item answer stored into a
// database that already holds 100,000 rows of other alerts.
#include "BenchDatabase.h"
#include "checking/ResponseProcessing.h"
#include "storage/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace quorvel;

namespace {

constexpr int kOtherRows = 100000;
constexpr int kOtherAlerts = 100;
constexpr int kItems = 100;
constexpr int kRounds = 20;
constexpr qint32 kFirstAlert = 1000;  // far from the other alerts' ids

class QuietSession : public CheckSession
{
public:
    void ShowStatus(const QString&) override {}
    void ShowNotice(const QString&) override {}
    void PlayAlertSound() override {}
    QString FetchText(const QString&) override { return QStringLiteral("OK"); }
    QDateTime Now() const override { return QDateTime(QDate(2020, 6, 15), QTime(12, 0)); }
    bool StopRequested() const override { return false; }
};

QString answerWithItems()
{
    QString items;
    for (int i = 0; i < kItems; ++i) {
        items += QStringLiteral(
                     "<Item><ItemID>%1</ItemID><Title>Wholesale lot number %1 of assorted goods</Title>"
                     "<BidCount>%2</BidCount><ConvertedCurrentPrice currencyID=\"USD\">%2.99</ConvertedCurrentPrice>"
                     "<GalleryURL>http://pics.example.com/%1.jpg</GalleryURL>"
                     "<StartTime>2009-01-30T18:46:10.000Z</StartTime><EndTime>2009-01-31T18:46:10.000Z</EndTime>"
                     "<ViewItemURLForNaturalSearch>http://items.example.com/%1</ViewItemURLForNaturalSearch></Item>")
                     .arg(3000000000LL + i)
                     .arg(i % 17);
    }
    return QStringLiteral("<R><Timestamp>2009-01-31T18:45:10.000Z</Timestamp><Ack>Success</Ack><Build/><Version/>"
                          "<SearchResult><ItemArray>%1</ItemArray></SearchResult><TotalItems>%2</TotalItems></R>")
        .arg(items)
        .arg(kItems);
}

void seedOtherAlerts()
{
    SqlTransaction transaction;
    SqlQuery query;
    for (int i = 0; i < kOtherRows; ++i) {
        SqlExec(query,
                QStringLiteral("INSERT INTO auctions (parent,ebayid,auctiontitle,price,token,status,pic) "
                               "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6)"),
                {qint32(2 + i % kOtherAlerts), QString::number(1000000000LL + i),
                 QStringLiteral("Another alert's item"), QStringLiteral("1.00"), QStringLiteral("OTHERTOKEN01"),
                 QStringLiteral("seen"), QStringLiteral("pics.example.com/other.jpg")});
    }
    transaction.commit();
}

// Milliseconds for one processing of the answer for the alert under a fresh token.
double timedRound(const QString& answer, qint32 alert, int round)
{
    CheckRequest request;
    request.timeWindow = 25056000;
    TAuctionD item;
    item.parent = alert;
    item.token = QStringLiteral("RUN%1").arg(round, 9, 10, QLatin1Char('0'));
    QuietSession session;
    QElapsedTimer clock;
    clock.start();
    ProcessResponse(answer, QStringLiteral("Bench"), request, item, session);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!quorvel::bench::OpenTemplateDatabase(dir.path()))
        return 1;
    seedOtherAlerts();
    const QString answer = answerWithItems();

    // A new alert each round: every item is inserted as new.
    double insertMs = 0;
    for (int round = 0; round < kRounds; ++round)
        insertMs += timedRound(answer, kFirstAlert + round, round);
    insertMs /= kRounds;
    // The same alert again: every item is refreshed as seen.
    double refreshMs = 0;
    for (int round = 0; round < kRounds; ++round)
        refreshMs += timedRound(answer, kFirstAlert, kRounds + round);
    refreshMs /= kRounds;

    std::printf("rows of other alerts: %d, items per answer: %d\n", kOtherRows, kItems);
    const auto report = [](const char* what, double ms) {
        std::printf("%-26s %8.2f ms per answer, %6.3f ms/item, %8.0f items/s (mean of %d)\n", what, ms,
                    ms / kItems, kItems * 1000.0 / ms, kRounds);
    };
    report("new items (inserts):", insertMs);
    report("known items (refreshes):", refreshMs);
    return 0;
}

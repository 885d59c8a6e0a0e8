// Every read of the program goes through BoundedReply. Against servers on
// 127.0.0.1 whose heads never end, or whose gzip body would unpack without
// end, a read ends within its head deadline or at once, not at its silence
// time-out, and takes in no more than that time allows.
#include "EndlessHttpServer.h"
#include "TempHome.h"
#include "net/BoundedReply.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <memory>

using namespace quorvel;
using quorvel::test::EndlessHttpServer;

Q_DECLARE_METATYPE(quorvel::FetchFailure::Kind)
Q_DECLARE_METATYPE(quorvel::test::EndlessHttpServer::Endless)

namespace {

constexpr int kHeadDeadlineMs = 1500;
// A bomb's head comes at once; its deadline only has to stay out of the way
// of the refusal on a loaded machine.
constexpr int kBombHeadDeadlineMs = 10000;
// Far longer than any case may take: reaching it is the fault.
constexpr int kSilenceMs = 60000;

struct Outcome
{
    bool ok = false;
    std::optional<FetchFailure> failure;
    qint64 bodyBytes = 0;
    qint64 elapsedMs = 0;
};

Outcome get(const QString& address, int headDeadlineMs)
{
    QNetworkAccessManager client;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(kSilenceMs);
    QElapsedTimer running;
    running.start();
    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    BoundedReply body(
        *reply, 1024 * 1024, [](QByteArrayView) { return true; }, std::chrono::milliseconds(headDeadlineMs));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Outcome outcome;
    outcome.elapsedMs = running.elapsed();
    outcome.bodyBytes = body.bodyBytes();
    if (body.brokenOff())
        outcome.failure = body.failure();
    outcome.ok = !body.brokenOff() && reply->error() == QNetworkReply::NoError;
    return outcome;
}

} // namespace

class TestBoundedReply : public QObject
{
    Q_OBJECT

private slots:
    void endlessHeadOrBombEndsSoon_data();
    void endlessHeadOrBombEndsSoon();
};

void TestBoundedReply::endlessHeadOrBombEndsSoon_data()
{
    using Endless = EndlessHttpServer::Endless;
    QTest::addColumn<Endless>("endless");
    QTest::addColumn<int>("headDelayMs");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("served");
    QTest::addColumn<FetchFailure::Kind>("kind");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("withinMs");
    QTest::addColumn<int>("headDeadlineMs");
    QTest::newRow("one endless header line") << Endless::HeaderLine << 0 << qint64(-1) << false
                                             << FetchFailure::Kind::Overdue << "head" << 5000 << kHeadDeadlineMs;
    QTest::newRow("header lines without end") << Endless::HeaderLines << 0 << qint64(-1) << false
                                              << FetchFailure::Kind::Overdue << "head" << 5000 << kHeadDeadlineMs;
    QTest::newRow("gzip body unpacking without end")
        << Endless::GzipBody << 0 << qint64(-1) << false << FetchFailure::Kind::Refused << "unpacks far past" << 12000
        << kBombHeadDeadlineMs;
    // A server that thinks before its head is not cut off.
    QTest::newRow("head after a pause within the deadline")
        << Endless::Body << 700 << qint64(4096) << true << FetchFailure::Kind::Network << "" << 5000 << kHeadDeadlineMs;
}

void TestBoundedReply::endlessHeadOrBombEndsSoon()
{
    using Endless = EndlessHttpServer::Endless;
    QFETCH(Endless, endless);
    QFETCH(int, headDelayMs);
    QFETCH(qint64, announced);
    QFETCH(bool, served);
    QFETCH(FetchFailure::Kind, kind);
    QFETCH(QString, why);
    QFETCH(int, withinMs);
    QFETCH(int, headDeadlineMs);
    EndlessHttpServer::Options options;
    options.endless = endless;
    options.headDelayMs = headDelayMs;
    options.announcedLength = announced;
    options.hardLimit = 4LL << 30;
    EndlessHttpServer server(options);

    QElapsedTimer whole;
    whole.start();
    const Outcome outcome = get(server.url(QStringLiteral("/answer")), headDeadlineMs);
    // The client is gone too: no thread of it reads on.
    QVERIFY2(whole.elapsed() < withinMs, qPrintable(QStringLiteral("took %1 ms").arg(whole.elapsed())));
    QVERIFY2(outcome.elapsedMs < withinMs, qPrintable(QStringLiteral("took %1 ms").arg(outcome.elapsedMs)));
    QCOMPARE(outcome.ok, served);
    if (served) {
        QCOMPARE(outcome.bodyBytes, announced);
        return;
    }
    QVERIFY(outcome.failure);
    QCOMPARE(outcome.failure->kind, kind);
    QVERIFY2(outcome.failure->message.contains(why), qPrintable(outcome.failure->message));
    // What the head deadline lets in: the client reads a head at about a
    // megabyte a second; a bomb is refused after Qt's first few megabytes.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
    QVERIFY2(server.bytesSent() < 64LL * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes taken in").arg(server.bytesSent())));
}

QUORVEL_TEST_MAIN(TestBoundedReply)
#include "tst_bounded_reply.moc"

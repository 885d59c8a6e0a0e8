// A hostile server whose answer never ends: every fetch stops reading at its
// cap as the bytes arrive, whatever the status, and a stop request ends the
// transfer within a few pieces. The bytes are counted where they leave the
// server, so the counts below bound what the fetch can have read and held.
#include "EndlessHttpServer.h"
#include "TempHome.h"
#include "checking/Fetch.h"
#include "net/BoundedReply.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kCap = 1LL << 20;
// What may still sit in the two sockets' buffers and the reply's own
// buffer when the fetch stops; the server has counted it as sent.
constexpr qint64 kInFlight = 8LL << 20;
// Far beyond every cap here: a fetch that does not stop in time reaches it.
constexpr qint64 kServerLimit = 512LL << 20;
constexpr qint64 kStopAfter = 4LL << 20;

// Only the caps can end these transfers.
FetchOptions capOnly(qint64 cap)
{
    FetchOptions options;
    options.transferTimeout = 120s;
    options.textDeadline = 300s;
    options.fileGrace = 300s;
    options.maxBodyBytes = cap;
    return options;
}

// Whether the fetch brought an answer.
bool fetch(bool toFile, const QString& address, const FetchOptions& options)
{
    QNetworkAccessManager client;
    if (!toFile)
        return fetchText(address, client, options).succeeded();
    QTemporaryFile file;
    if (!file.open())
        qFatal("no temporary file");
    const bool ok = fetchToFile(address, client, file, options);
    if (file.size() > options.maxBodyBytes)
        qFatal("the file holds more than the cap");
    return ok;
}

} // namespace

class TestFetchBounded : public QObject
{
    Q_OBJECT

private slots:
    void endlessAnswerStopsAtItsCap_data();
    void endlessAnswerStopsAtItsCap();
    void stopEndsAStreamingTransfer_data();
    void stopEndsAStreamingTransfer();
    void gzipBombFailsAtOnce_data();
    void gzipBombFailsAtOnce();
};

void TestFetchBounded::endlessAnswerStopsAtItsCap_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("cap"); // what the answer of that status may bring
    QTest::addColumn<bool>("served");

    for (const bool toFile : {false, true}) {
        const char* routine = toFile ? "file" : "text";
        QTest::addRow("%s, 200", routine) << toFile << 200 << qint64(-1) << kCap << false;
        QTest::addRow("%s, 503", routine) << toFile << 503 << qint64(-1) << kFailedBodyCap << false;
        QTest::addRow("%s, 404", routine) << toFile << 404 << qint64(-1) << kFailedBodyCap << false;
        QTest::addRow("%s, 200 announcing a body past the cap", routine)
            << toFile << 200 << kServerLimit << qint64(0) << false;
        QTest::addRow("%s, 503 announcing a long body", routine) << toFile << 503 << kServerLimit << qint64(0) << false;
        // The body goes on past the length it announced: what was announced
        // is the answer, and no more is read.
        QTest::addRow("%s, 200 announcing a body within the cap", routine)
            << toFile << 200 << kCap / 2 << kCap / 2 << true;
    }
}

void TestFetchBounded::endlessAnswerStopsAtItsCap()
{
    QFETCH(bool, toFile);
    QFETCH(int, status);
    QFETCH(qint64, announced);
    QFETCH(qint64, cap);
    QFETCH(bool, served);
    EndlessHttpServer server({status, announced, kServerLimit});

    const bool ok = fetch(toFile, server.url(QStringLiteral("/endless")), capOnly(kCap));
    QTRY_COMPARE(server.openConnections(), 0);

    QCOMPARE(ok, served);
    const int attempts = served ? 1 : 2; // a failed first attempt is tried once more
    QCOMPARE(server.requests(), attempts);
    const qint64 bound = attempts * (cap + kInFlight);
    QVERIFY2(server.bytesSent() <= bound,
             qPrintable(QStringLiteral("%1 bytes sent, at most %2 expected").arg(server.bytesSent()).arg(bound)));
}

void TestFetchBounded::stopEndsAStreamingTransfer_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("text") << false;
    QTest::newRow("file") << true;
}

void TestFetchBounded::stopEndsAStreamingTransfer()
{
    QFETCH(bool, toFile);
    EndlessHttpServer server({200, -1, kServerLimit});
    std::atomic<bool> stop{false};
    std::atomic<qint64> sentAtStop{-1};
    server.setOnSent([&](qint64 total) {
        if (total >= kStopAfter && !stop.exchange(true))
            sentAtStop = total;
    });
    FetchOptions options = capOnly(2 * kServerLimit);
    options.cancel = &stop;

    const bool ok = fetch(toFile, server.url(QStringLiteral("/endless")), options);
    QTRY_COMPARE(server.openConnections(), 0);

    QVERIFY(!ok);
    QCOMPARE(server.requests(), 1); // no second attempt after a stop
    const qint64 afterStop = server.bytesSent() - sentAtStop;
    QVERIFY2(afterStop <= kInFlight, qPrintable(QStringLiteral("%1 bytes sent after the stop").arg(afterStop)));
}

void TestFetchBounded::gzipBombFailsAtOnce_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("text") << false;
    QTest::newRow("file") << true;
}

// Qt stops unpacking the body at once, but the reply used to finish only at
// its silence time-out: 4 attempts of a check took 253 s.
void TestFetchBounded::gzipBombFailsAtOnce()
{
    QFETCH(bool, toFile);
    EndlessHttpServer::Options options{200, -1, kServerLimit};
    options.endless = EndlessHttpServer::Endless::GzipBody;
    EndlessHttpServer server(options);
    QElapsedTimer clock;
    clock.start();

    QVERIFY(!fetch(toFile, server.url(QStringLiteral("/bomb")), capOnly(kCap)));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QCOMPARE(server.requests(), 2);
    QTRY_COMPARE(server.openConnections(), 0);
    QVERIFY2(server.bytesSent() <= 2 * kInFlight, qPrintable(QStringLiteral("%1 bytes").arg(server.bytesSent())));
}

QUORVEL_TEST_MAIN(TestFetchBounded)
#include "tst_fetch_bounded.moc"

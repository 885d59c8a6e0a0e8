// A server that sends its answer a byte at a time never trips the idle
// time-out; the overall deadlines must end such a request, and the check that
// made it must end as after any failed fetch.
#include "HttpTestServer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckReporter.h"
#include "checking/Fetch.h"
#include "checking/RunningChecks.h"
#include "notices/NoticeTexts.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");
// Far longer than any deadline below, so only a deadline can end the drip.
constexpr int kLongBody = 100000;

FetchOptions shortDeadlines()
{
    FetchOptions options;
    options.transferTimeout = 60s; // never reached: the drip keeps bytes moving
    options.textDeadline = 300ms;
    options.fileGrace = 300ms;
    options.minFileBytesPerSecond = 1000;
    return options;
}

class StatusRecorder : public CheckReporter
{
public:
    QStringList calls;
    void showStatus(const QString&, qint32, const QString& text) override { calls << text; }
    void showNotice(const CheckNotice& notice) override { calls << QStringLiteral("notice:") + noticeMarkup(notice); }
    void playAlertSound() override { }
    void showNewItems(const NewItems&) override { calls << QStringLiteral("new items"); }
    void showPriceDrop(const PriceDrop&) override { calls << QStringLiteral("price drop"); }
    void finishCheck(const QString&, qint32) override { calls << QStringLiteral("finish"); }
};

} // namespace

class TestFetchDeadline : public QObject
{
    Q_OBJECT

private slots:
    void fileDeadlineGrowsWithBody_data();
    void fileDeadlineGrowsWithBody();
    void dripText_data();
    void dripText();
    void dripFile_data();
    void dripFile();
    void drippedCheckEndsAndIsCheckedAgain();
};

void TestFetchDeadline::fileDeadlineGrowsWithBody_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<bool>("passed");
    // Grace 300 ms, then 1 ms for every byte (1000 bytes a second).
    QTest::newRow("within the grace, nothing received") << 300 << qint64(0) << false;
    QTest::newRow("after the grace, nothing received") << 301 << qint64(0) << true;
    QTest::newRow("slow but above the floor") << 5000 << qint64(4800) << false;
    QTest::newRow("below the floor") << 5000 << qint64(4600) << true;
    QTest::newRow("huge body, no overflow") << 1000 << std::numeric_limits<qint64>::max() << false;
}

void TestFetchDeadline::fileDeadlineGrowsWithBody()
{
    QFETCH(int, elapsedMs);
    QFETCH(qint64, received);
    QFETCH(bool, passed);
    QCOMPARE(fileDeadlinePassed(std::chrono::milliseconds(elapsedMs), received, shortDeadlines()), passed);
}

void TestFetchDeadline::dripText_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("plain") << false;
    QTest::newRow("chunked") << true;
}

void TestFetchDeadline::dripText()
{
    QFETCH(bool, chunked);
    HttpTestServer server;
    server.setHandler([chunked](const RecordedRequest& request) {
        if (request.path() == QStringLiteral("/short"))
            return Answer::drip("a short answer", 10, chunked);
        return Answer::drip(QByteArray(kLongBody, 'x'), 20, chunked);
    });
    QNetworkAccessManager client;
    const FetchOptions options = shortDeadlines();

    QElapsedTimer clock;
    clock.start();
    const FetchResult dripped = fetchText(server.url(QStringLiteral("/drip")), client, options);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!dripped.succeeded());
    QCOMPARE(dripped.failure().kind, FetchFailure::Kind::Overdue);
    QCOMPARE(server.requests().size(), 2);
    // Two attempts, each ended at its deadline: the whole drip would take
    // over half an hour, so even a loaded machine's delays stay far below.
    QVERIFY2(elapsed >= 2 * 300 && elapsed < 30000, qPrintable(QString::number(elapsed)));

    // An answer that drips in within the deadline is taken whole. The drip
    // takes 140 ms; the deadline leaves it room on a loaded machine, whose
    // timers in this one thread run late for server and client alike.
    FetchOptions roomy = options;
    roomy.textDeadline = 5s;
    QCOMPARE(fetchText(server.url(QStringLiteral("/short")), client, roomy).body(), QStringLiteral("a short answer"));
}

void TestFetchDeadline::dripFile_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<bool>("expected");
    // 1 byte every 20 ms is 50 bytes a second, far below the floor.
    QTest::newRow("plain drip") << false << 1 << kLongBody << false;
    QTest::newRow("chunked drip") << true << 1 << kLongBody << false;
    // 200 bytes every 20 ms is 10,000 bytes a second: it outlasts the grace
    // but keeps well above the floor, so it completes.
    QTest::newRow("plain, slow but steady") << false << 200 << 8000 << true;
    QTest::newRow("chunked, slow but steady") << true << 200 << 8000 << true;
}

void TestFetchDeadline::dripFile()
{
    QFETCH(bool, chunked);
    QFETCH(int, step);
    QFETCH(int, bodyBytes);
    QFETCH(bool, expected);
    HttpTestServer server;
    const QByteArray body(bodyBytes, 'z');
    server.setHandler([&](const RecordedRequest&) { return Answer::drip(body, 20, chunked, step); });
    QNetworkAccessManager client;
    QTemporaryFile file;
    QVERIFY(file.open());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetchToFile(server.url(QStringLiteral("/file")), client, file, shortDeadlines()), expected);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.requests().size(), expected ? 1 : 2);
    if (expected) {
        file.flush();
        file.seek(0);
        QCOMPARE(file.readAll(), body);
    }
}

void TestFetchDeadline::drippedCheckEndsAndIsCheckedAgain()
{
    TemplateDatabase db;
    QVERIFY(db.isOpen());
    HttpTestServer server;
    server.setHandler([](const RecordedRequest&) { return Answer::drip(QByteArray(kLongBody, '<'), 20, true); });
    qputenv("QUORVEL_SERVICE_HOST", server.host().toLatin1());
    AlertFields fields;
    fields.name = QStringLiteral("Dripped");
    fields.keywords = QStringLiteral("lamp");
    const qint32 id = insertAlert(fields);

    StatusRecorder reporter;
    RunningChecks workers(reporter);
    CheckTiming timing;
    timing.retryDelay = 10ms;
    timing.fetch = shortDeadlines();
    workers.setTiming(timing);
    QSignalSpy ended(&workers, &RunningChecks::checkEnded);

    workers.start(fields.name, id, fields.keywords);
    QVERIFY(ended.wait(10000));
    // Four attempts, each cut at its deadline, an error notice naming the
    // host, then back to idle.
    QCOMPARE(server.requests().size(), 4);
    QCOMPARE(reporter.calls.size(), 5);
    QCOMPARE(reporter.calls.mid(0, 3), (QStringList{QStringLiteral("Loading settings"), QStringLiteral("Fetching data"),
                                                    QStringLiteral("Error - waiting 10 sec")}));
    QVERIFY2(reporter.calls.at(3).startsWith(QStringLiteral("notice:")) && reporter.calls.at(3).contains(server.host()),
             qPrintable(reporter.calls.at(3)));
    QCOMPARE(reporter.calls.last(), QStringLiteral("finish"));

    // The next check of the alert goes out again.
    reporter.calls.clear();
    workers.start(fields.name, id, fields.keywords);
    QVERIFY(ended.wait(10000));
    QCOMPARE(server.requests().size(), 8);
    QCOMPARE(server.requests().last().path(), kSearchPath);
    QCOMPARE(reporter.calls.last(), QStringLiteral("finish"));
}

QUORVEL_TEST_MAIN(TestFetchDeadline)
#include "tst_fetch_deadline.moc"

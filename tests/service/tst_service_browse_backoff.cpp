// The back-off in front of each of the marketplace's endpoints: when calls
// are held after a failure, how long, which call probes, and what a
// Retry-After says.
#include "BrowseBackoff.h"
#include "TempHome.h"

#include <QDateTime>
#include <QTest>

using namespace quorvel::service;

namespace {

// The tests hand this instant in as the present time and read no clock, so the delays can be
// compared exactly. The date rows of retryAfterHeaders_data are written against it: 12:01:00 is a
// minute ahead, 11:00:00 is past.
constexpr qint64 kStart = 1709294400000LL; // 2024-03-01T12:00:00Z
constexpr qint64 kLapseMs = 60 * 1000;

// The breaker with jitter fixed at `random`.
BrowseBackoff breaker(double random)
{
    // The lambda copies the number, because it lives on in the returned breaker after the
    // parameter is gone.
    return BrowseBackoff([random] { return random; }, kLapseMs);
}

} // namespace

class BrowseBackoffTest : public QObject
{
    Q_OBJECT

private slots:
    void closedLetsEveryCallThrough()
    {
        BrowseBackoff backoff = breaker(0.5);
        // None of these calls reports back, so calls still under way must not hold others while
        // nothing has failed.
        for (int i = 0; i < 100; ++i)
            QVERIFY(backoff.admit(kStart));
        QCOMPARE(backoff.heldForMs(kStart), qint64(0));
    }

    void failuresDoubleTheDelayWithJitterUpToTheLongest_data()
    {
        QTest::addColumn<double>("random");
        QTest::newRow("no jitter drawn") << 0.0;
        QTest::newRow("half") << 0.5;
        QTest::newRow("all of it") << 0.999;
    }

    void failuresDoubleTheDelayWithJitterUpToTheLongest()
    {
        QFETCH(double, random);
        BrowseBackoff backoff = breaker(random);
        qint64 now = kStart;
        qint64 ceiling = BrowseBackoff::kFirstDelayMs;
        // Each round admits one call, fails it and moves the time to exactly the end of the hold,
        // where the next admit is due again. The ceiling starts at kFirstDelayMs and doubles per
        // failure until kLongestDelayMs stops it.
        for (int failure = 1; failure <= 12; ++failure) {
            const std::optional<BrowseBackoff::Ticket> ticket = backoff.admit(now);
            QVERIFY(ticket);
            backoff.failed(*ticket, now);
            const qint64 held = backoff.heldForMs(now);
            QVERIFY2(held >= ceiling / 2 && held <= ceiling, qPrintable(QString::number(held)));
            // Half the ceiling is fixed and the other half is scaled by the random number. With a
            // ceiling of 1000 and 0.5 drawn the hold is 500 + 250 = 750 ms.
            QCOMPARE(held, ceiling / 2 + qint64(random * double(ceiling / 2)));
            QVERIFY(!backoff.admit(now + held - 1));
            now += held;
            ceiling = std::min(2 * ceiling, BrowseBackoff::kLongestDelayMs);
        }
        // Twelve failures must be enough to reach the cap, or the longest delay would go untested.
        QCOMPARE(ceiling, BrowseBackoff::kLongestDelayMs);
        QCOMPARE(backoff.failures(), 12);
    }

    void oneProbeOnceTheDelayHasPassed()
    {
        BrowseBackoff backoff = breaker(1.0);
        backoff.failed(*backoff.admit(kStart), kStart);
        const qint64 due = kStart + backoff.heldForMs(kStart);
        const std::optional<BrowseBackoff::Ticket> probe = backoff.admit(due);
        QVERIFY(probe);
        // The others wait for what the probe brings.
        QVERIFY(!backoff.admit(due));
        QVERIFY(!backoff.admit(due + 1000));
        backoff.succeeded(*probe);
        QCOMPARE(backoff.failures(), 0);
        // Two calls at the same instant get through, which shows a closed breaker and not another
        // single probe.
        QVERIFY(backoff.admit(due + 1000));
        QVERIFY(backoff.admit(due + 1000));
    }

    void aFailedProbeHoldsLonger()
    {
        BrowseBackoff backoff = breaker(1.0);
        backoff.failed(*backoff.admit(kStart), kStart);
        // With 1.0 drawn the hold is the whole ceiling, so the due time can be worked out without
        // asking the breaker.
        const qint64 due = kStart + BrowseBackoff::kFirstDelayMs;
        backoff.failed(*backoff.admit(due), due);
        QCOMPARE(backoff.heldForMs(due), 2 * BrowseBackoff::kFirstDelayMs);
    }

    void callsUnderWayWhenTheEndpointFailsOpenItOnce()
    {
        BrowseBackoff backoff = breaker(1.0);
        QList<BrowseBackoff::Ticket> underWay;
        for (int i = 0; i < 10; ++i)
            underWay << *backoff.admit(kStart);
        // The tickets were all taken before the first failure. The first one opens the breaker and
        // the other nine must not count, or one outage would double the delay nine times over.
        for (const BrowseBackoff::Ticket ticket : underWay)
            backoff.failed(ticket, kStart + 100);
        QCOMPARE(backoff.failures(), 1);
        QCOMPARE(backoff.heldForMs(kStart + 100), BrowseBackoff::kFirstDelayMs);
        // Nor does a late success of one of them close it.
        backoff.succeeded(underWay.first());
        QCOMPARE(backoff.failures(), 1);
        // A late one asking for longer is heard.
        backoff.failed(underWay.last(), kStart + 100, 30 * 1000);
        QCOMPARE(backoff.heldForMs(kStart + 100), qint64(30 * 1000));
        QCOMPARE(backoff.failures(), 1);
    }

    void retryAfterIsHonouredUpToAnHour_data()
    {
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("held");
        QTest::newRow("thirty seconds") << qint64(30 * 1000) << qint64(30 * 1000);
        QTest::newRow("none at all") << qint64(0) << qint64(0);
        QTest::newRow("a day") << qint64(24 * 3600 * 1000) << BrowseBackoff::kLongestRetryAfterMs;
        QTest::newRow("negative") << qint64(-5000) << qint64(0);
    }

    void retryAfterIsHonouredUpToAnHour()
    {
        QFETCH(qint64, asked);
        QFETCH(qint64, held);
        // The 0.5 drawn must leave no trace in the result: a wait the server asked for is taken as
        // it is, without jitter.
        BrowseBackoff backoff = breaker(0.5);
        backoff.failed(*backoff.admit(kStart), kStart, asked);
        QCOMPARE(backoff.heldForMs(kStart), held);
        // With a hold of zero the instant before its end would lie before the failure itself, so
        // there is nothing to check.
        if (held > 0)
            QVERIFY(!backoff.admit(kStart + held - 1));
        QVERIFY(backoff.admit(kStart + held));
    }

    void aProbeThatNeverGoesOutOrNeverReportsFreesTheWay()
    {
        BrowseBackoff backoff = breaker(1.0);
        backoff.failed(*backoff.admit(kStart), kStart);
        const qint64 due = kStart + BrowseBackoff::kFirstDelayMs;
        // Let through, then not sent after all (the budget was spent).
        backoff.abandoned(*backoff.admit(due));
        // This ticket is dropped without a report. The lapse counts from its admission, so a new
        // probe is refused one millisecond before kLapseMs has passed and admitted when it has.
        QVERIFY(backoff.admit(due));
        // Sent, and never heard of again.
        QVERIFY(!backoff.admit(due + kLapseMs - 1));
        QVERIFY(backoff.admit(due + kLapseMs));
    }

    void retryAfterHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("ms"); // -1: not read
        QTest::newRow("seconds") << QByteArray("120") << qint64(120 * 1000);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("blanks around") << QByteArray(" 7 ") << qint64(7000);
        QTest::newRow("a date a minute ahead") << QByteArray("Fri, 01 Mar 2024 12:01:00 GMT") << qint64(60 * 1000);
        QTest::newRow("a date gone by") << QByteArray("Fri, 01 Mar 2024 11:00:00 GMT") << qint64(0);
        // Forty nines do not fit into a qint64, yet they are still a number, so they count as the
        // longest wait and not as unreadable.
        QTest::newRow("digits past every number") << QByteArray(40, '9') << BrowseBackoff::kLongestRetryAfterMs;
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
        QTest::newRow("words") << QByteArray("soon") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }

    void retryAfterHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, ms);
        const std::optional<qint64> read = retryAfterMsOf(header, kStart);
        // A negative expectation means no value at all, while zero is a value that was read and
        // must come back as such.
        QCOMPARE(bool(read), ms >= 0);
        if (read)
            QCOMPARE(*read, ms);
    }
};

QUORVEL_TEST_MAIN(BrowseBackoffTest)
#include "tst_service_browse_backoff.moc"

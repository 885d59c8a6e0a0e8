// The rules that keep the day's marketplace budget: the lease an instance
// sets aside in Redis and what it takes of Redis's replies, the count a
// single instance keeps across restarts, the memory it keeps (least
// recently used out first), and whom a search's calls are charged to.
#include "AskerAddress.h"
#include "CallLease.h"
#include "LocalSharedState.h"
#include "LruCache.h"
#include "TempHome.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel::service;

namespace {

const QDate kDay(2024, 3, 1);

} // namespace

class BudgetTest : public QObject
{
    Q_OBJECT

private slots:
    // What Redis answers to "set calls aside", and whether it is believed.
    void aLeaseTakesOnlyRepliesThatCanBeRight_data()
    {
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("asked");
        QTest::addColumn<qint64>("granted");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("settling");
        QTest::addColumn<bool>("believed");
        QTest::newRow("all granted") << 10 << 4 << qint64(4) << qint64(20) << false << true;
        QTest::newRow("the last ones") << 10 << 4 << qint64(2) << qint64(50) << false << true;
        QTest::newRow("none left") << 50 << 4 << qint64(0) << qint64(50) << false << true;
        QTest::newRow("a count that went back") << 10 << 4 << qint64(4) << qint64(5) << false << false;
        QTest::newRow("a count that did not grow") << 1 << 1 << qint64(1) << qint64(1) << false << false;
        QTest::newRow("more than asked") << 10 << 4 << qint64(5) << qint64(20) << false << false;
        QTest::newRow("fewer, with calls left") << 10 << 4 << qint64(2) << qint64(20) << false << false;
        QTest::newRow("a negative grant") << 10 << 4 << qint64(-1) << qint64(20) << false << false;
        QTest::newRow("settling, none granted") << 10 << 4 << qint64(0) << qint64(12) << true << true;
        QTest::newRow("settling, yet granted") << 10 << 4 << qint64(4) << qint64(20) << true << false;
    }

    void aLeaseTakesOnlyRepliesThatCanBeRight()
    {
        QFETCH(int, known);
        QFETCH(int, asked);
        QFETCH(qint64, granted);
        QFETCH(qint64, total);
        QFETCH(bool, settling);
        QFETCH(bool, believed);
        CallLease lease;
        lease.startFrom(kDay, known);
        QCOMPARE(lease.granted(kDay, asked, granted, total, 50, settling), believed);
        QCOMPARE(lease.left(), believed ? int(granted) : 0);
        QCOMPARE(lease.known(), believed ? int(total) : known);
    }

    void aLeaseIsSpentHereAndSizedToTheInstance()
    {
        CallLease lease;
        // A quiet instance asks for a few; never more than a sixteenth of
        // what remains, and one when little does.
        QCOMPARE(lease.wanted(kDay, 5000, 0), 4);
        QCOMPARE(lease.wanted(kDay, 40, 0), 2);
        QCOMPARE(lease.wanted(kDay, 3, 0), 1);
        QVERIFY(lease.granted(kDay, 4, 4, 4, 5000));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(lease.take(kDay, i), std::optional<int>(i + 1));
        QCOMPARE(lease.take(kDay, 5), std::nullopt);
        // Four calls in the last minute: the next lease covers them.
        QCOMPARE(lease.wanted(kDay, 5000, 10), 4);
        QVERIFY(lease.granted(kDay, 4, 4, 8, 5000));
        for (int i = 0; i < 4; ++i)
            QVERIFY(lease.take(kDay, 20));
        QCOMPARE(lease.wanted(kDay, 5000, 30), 8);
        // A minute later they no longer count.
        QCOMPARE(lease.wanted(kDay, 5000, 61000), 4);
        // A new day starts from nothing, the old lease void.
        QVERIFY(lease.granted(kDay, 4, 4, 12, 5000));
        QCOMPARE(lease.take(kDay.addDays(1), 0), std::nullopt);
        QCOMPARE(lease.counted(kDay.addDays(1)), 0);
    }

    // A restarted instance takes its lease as spent: it never spends a
    // call twice.
    void aRestartedInstanceStartsFromWhatItKnew()
    {
        CallLease lease;
        QVERIFY(lease.granted(kDay, 4, 4, 8, 100));
        QVERIFY(lease.take(kDay, 0));
        CallLease restarted;
        restarted.startFrom(kDay, lease.known());
        QCOMPARE(restarted.take(kDay, 0), std::nullopt);
        QCOMPARE(restarted.known(), 8);
        QCOMPARE(restarted.counted(kDay), 8);
    }

    void aSingleInstanceKeepsItsCountAcrossARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("calls-8765.count"));
        const auto clock = [] { return QDateTime(kDay, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(); };
        const auto spend = [](LocalSharedState& state, int limit) {
            std::optional<int> calls;
            state.spendCall(kDay, limit, [&calls](const SharedState::Spending& spent) { calls = spent.calls; });
            return calls;
        };
        int made = 0;
        {
            LocalSharedState state(clock, {}, CallCountFile(file));
            for (int i = 0; i < 30; ++i)
                made += spend(state, 50) ? 1 : 0;
        }
        QCOMPARE(made, 30);
        // Restarted the same day: it goes on from at least what it spent.
        LocalSharedState restarted(clock, {}, CallCountFile(file));
        QVERIFY(restarted.callsOn(kDay, 50) >= 30);
        for (int i = 0; i < 50; ++i)
            made += spend(restarted, 50) ? 1 : 0;
        QVERIFY2(made <= 50, qPrintable(QString::number(made)));
        QVERIFY(made >= 46);
        // The next day starts afresh.
        LocalSharedState tomorrow([] { return QDateTime(kDay.addDays(1), QTime(0, 1), Qt::UTC).toMSecsSinceEpoch(); },
                                  {}, CallCountFile(file));
        std::optional<int> first;
        tomorrow.spendCall(kDay.addDays(1), 50, [&first](const SharedState::Spending& spent) { first = spent.calls; });
        QCOMPARE(first, std::optional<int>(1));
    }

    void memoryGoesLeastRecentlyUsedFirst()
    {
        LruCache<QString, QByteArray> cache(3, 100);
        cache.insert(QStringLiteral("a"), "1", 10);
        cache.insert(QStringLiteral("b"), "2", 10);
        cache.insert(QStringLiteral("c"), "3", 10);
        QVERIFY(cache.find(QStringLiteral("a")));
        cache.insert(QStringLiteral("d"), "4", 10);
        // b was used least lately.
        QVERIFY(!cache.peek(QStringLiteral("b")));
        QVERIFY(cache.peek(QStringLiteral("a")) && cache.peek(QStringLiteral("c")) && cache.peek(QStringLiteral("d")));
        // The cost bound too: one large value pushes out the rest.
        cache.insert(QStringLiteral("e"), "5", 95);
        QCOMPARE(cache.size(), 1);
        QCOMPARE(cache.cost(), 95);
        // A value larger than the whole bound is not kept.
        cache.insert(QStringLiteral("f"), "6", 101);
        QVERIFY(!cache.peek(QStringLiteral("f")));
    }

    void answersInMemoryStayWithinTheirBytes()
    {
        MemoryLimits limits;
        limits.answerBytes = 1024 * 1024;
        LocalSharedState state([] { return qint64(1000); }, limits);
        for (int i = 0; i < 100; ++i)
            state.keepAnswer(QString::number(i), QByteArray(100 * 1024, 'x'), 60000);
        int kept = 0;
        for (int i = 0; i < 100; ++i)
            kept += state.answer(QString::number(i)) ? 1 : 0;
        QVERIFY2(kept >= 8 && kept <= 10, qPrintable(QString::number(kept)));
        // The newest are those kept.
        QVERIFY(state.answer(QStringLiteral("99")));
    }

    void anAskerHasItsShareOfTheDay()
    {
        LocalSharedState state([] { return QDateTime(kDay, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(); });
        const Asker greedy{QStringLiteral("203.0.113.7"), 3};
        const Asker other{QStringLiteral("198.51.100.2"), 3};
        int granted = 0;
        for (int i = 0; i < 10; ++i) {
            const SharedState::Sought sought = state.answerOrClaimNow(QString::number(i),
                                                                      QStringLiteral("call|%1").arg(i), 1000, greedy);
            granted += sought.claimed ? 1 : 0;
            QCOMPARE(sought.overShare, i >= 3);
        }
        QCOMPARE(granted, 3);
        QVERIFY(state.answerOrClaimNow(QStringLiteral("x"), QStringLiteral("call|x"), 1000, other).claimed);
    }

    void callsAreChargedToTheClientBehindTheProxy_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QByteArray>("forwardedFor");
        QTest::addColumn<QString>("asker");
        QTest::newRow("a client itself") << "203.0.113.7" << QByteArray() << "203.0.113.7";
        QTest::newRow("a client claiming another") << "203.0.113.7" << QByteArray("198.51.100.1") << "203.0.113.7";
        QTest::newRow("behind the trusted proxy") << "127.0.0.1" << QByteArray("198.51.100.1") << "198.51.100.1";
        QTest::newRow("a chain the client began")
            << "127.0.0.1" << QByteArray("10.9.9.9, 198.51.100.1") << "198.51.100.1";
        QTest::newRow("two trusted proxies") << "127.0.0.1" << QByteArray("198.51.100.1, 192.0.2.10") << "198.51.100.1";
        QTest::newRow("not an address") << "127.0.0.1" << QByteArray("unknown") << "127.0.0.1";
        QTest::newRow("IPv6 by its network")
            << "2001:db8:1:2:aaaa:bbbb:cccc:dddd" << QByteArray() << "2001:db8:1:2::/64";
        QTest::newRow("IPv4 mapped") << "::ffff:203.0.113.7" << QByteArray() << "203.0.113.7";
    }

    void callsAreChargedToTheClientBehindTheProxy()
    {
        QFETCH(QString, peer);
        QFETCH(QByteArray, forwardedFor);
        QFETCH(QString, asker);
        const QList<QHostAddress> trusted{QHostAddress(QStringLiteral("127.0.0.1")),
                                          QHostAddress(QStringLiteral("192.0.2.10"))};
        QCOMPARE(askerKey(QHostAddress(peer), forwardedFor, trusted), asker);
    }
};

QUORVEL_TEST_MAIN(BudgetTest)
#include "tst_service_budget.moc"

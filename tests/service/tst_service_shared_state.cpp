// Two service instances sharing their state in a real redis-server, in
// front of the local stand-in of the marketplace: one marketplace call for
// identical searches, one budget, one token, one first sighting per
// listing, and searches that go on while Redis is away, paused or back.
// One instance, alone or sharing, sends many distinct calls at once.
#include "BrowseCredentials.h"
#include "BrowseStandIn.h"
#include "NetworkPool.h"
#include "RedisSharedState.h"
#include "ServiceProcesses.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

const QString kClientId = QStringLiteral("Quorvel-Alert-PRD-a1b2c3d4e5");
const QString kClientSecret = QStringLiteral("PRD-0123456789abcdef-secret");
const QString kRedisPassword = QStringLiteral("redis-pass-7f3e9a");

// One listing per search word, dated or not, titled with all the words; the
// same word gives the same item whatever else the search holds.
QByteArray searchAnswerFor(const QString& q, bool dated)
{
    QStringList items;
    for (const QString& word : q.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qint64 id = 120000000000LL + qHash(word) % 1000000;
        items << QStringLiteral(R"({"itemId":"v1|%1|0","title":"%2 lot %3","price":{"value":"10.00","currency":"USD"},)"
                                R"("buyingOptions":["FIXED_PRICE"]%4})")
                     .arg(id)
                     .arg(q, word,
                          dated ? QStringLiteral(R"(,"itemCreationDate":"2024-02-20T10:00:00.000Z")") : QString());
    }
    return QStringLiteral(R"({"total":%1,"itemSummaries":[%2]})").arg(items.size()).arg(items.join(',')).toUtf8();
}

QString text(const QDomDocument& document, const char* name)
{
    return document.elementsByTagName(QLatin1String(name)).item(0).toElement().text();
}

QStringList texts(const QDomDocument& document, const char* name)
{
    QStringList found;
    const QDomNodeList nodes = document.elementsByTagName(QLatin1String(name));
    for (int i = 0; i < nodes.size(); ++i)
        found << nodes.item(i).toElement().text();
    return found;
}

} // namespace

class SharedStateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RedisServerProcess> m_redis;
    std::unique_ptr<BrowseStandIn> m_standIn;
    std::vector<std::unique_ptr<ServiceProcess>> m_instances;
    std::unique_ptr<QTemporaryDir> m_dir;
    QNetworkAccessManager m_client;
    bool m_dated = true;
    int m_searchDelayMs = 0;
    int m_callsPerAddress = 0;

    // at checks the index: asking for an instance that was not started throws instead of reading
    // past the end.
    ServiceProcess& instance(int i) { return *m_instances.at(size_t(i)); }

    // `count` instances, by default both sharing the test's Redis.
    [[nodiscard]] bool startInstances(int dailyCalls = 100, int count = 2, bool shared = true)
    {
        QFile password(m_dir->filePath(QStringLiteral("redis-password")));
        if (!password.open(QIODevice::WriteOnly) || password.write(kRedisPassword.toUtf8() + '\n') < 0
            || !password.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        password.close();
        // The key the instances seal the token with in Redis.
        QFile tokenKey(m_dir->filePath(QStringLiteral("token-key")));
        if (!tokenKey.open(QIODevice::WriteOnly) || tokenKey.write(QByteArray(32, 'k').toHex()) < 0
            || !tokenKey.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        tokenKey.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kClientIdVariable, kClientId);
        environment.insert(kClientSecretVariable, kClientSecret);
        for (int i = 0; i < count; ++i) {
            auto service = std::make_unique<ServiceProcess>();
            QStringList arguments{QStringLiteral("--marketplace"), QStringLiteral("browse"),
                                  QStringLiteral("--browse-api"), m_standIn->base(), QStringLiteral("--browse-auth"),
                                  m_standIn->base(), QStringLiteral("--browse-daily-calls"),
                                  QString::number(dailyCalls), QStringLiteral("--browse-timeout"), QStringLiteral("10"),
                                  QStringLiteral("--browse-calls-per-address"), QString::number(m_callsPerAddress),
                                  QStringLiteral("--state-folder"), m_dir->filePath(QStringLiteral("state%1").arg(i)),
                                  QStringLiteral("--browse-cache"), m_dir->filePath(QStringLiteral("cache%1").arg(i)),
                                  // Searches the stand-in holds for 30 s must not hold
                                  // every test's end for the default ten.
                                  QStringLiteral("--drain-seconds"), QStringLiteral("2")};
            if (shared)
                arguments << QStringLiteral("--shared-state") << m_redis->address()
                          << QStringLiteral("--shared-state-password-file") << password.fileName()
                          << QStringLiteral("--shared-state-token-key")
                          << tokenKey.fileName()
                          // Room for a loaded machine (the sanitized build on two
                          // cores): a Redis step slower than 250 ms there is no
                          // Redis away. The tests of slow or stalled Redis set
                          // nothing shorter; they show no search waits on it.
                          << QStringLiteral("--shared-state-timeout") << QStringLiteral("1000");
            QString error;
            if (!service->start(arguments, environment, &error)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
            m_instances.push_back(std::move(service));
        }
        return true;
    }

    QNetworkRequest searchRequest(int i, const QString& keywords)
    {
        const QString url = instance(i).base() + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
                            + QString::fromLatin1(encodeKeys(signedKeys(keywords)));
        return QNetworkRequest(QUrl(url, QUrl::StrictMode));
    }

    QNetworkReply* send(int i, const QString& keywords, const QByteArray& forwardedFor = QByteArray())
    {
        QNetworkRequest request = searchRequest(i, keywords);
        if (!forwardedFor.isEmpty())
            request.setRawHeader("X-Forwarded-For", forwardedFor);
        return m_client.get(request);
    }

    static QDomDocument read(QNetworkReply* reply)
    {
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!done.wait(30000))
                qWarning("no answer in time");
        }
        reply->deleteLater();
        QDomDocument document;
        if (!document.setContent(reply->readAll()))
            qWarning("unreadable answer");
        return document;
    }

    QDomDocument search(int i, const QString& keywords) { return read(send(i, keywords)); }

    qsizetype marketplaceSearches() const { return m_standIn->searches().size(); }

    RedisAddress redisAt(const QByteArray& password) const
    {
        RedisAddress address;
        address.host = QStringLiteral("127.0.0.1");
        address.port = m_redis->port();
        address.password = password;
        return address;
    }

    // What the state gives through its callback, waited for on the event loop.
    template <typename T, typename Ask>
    static T waitFor(Ask ask)
    {
        std::optional<T> got;
        QEventLoop loop;
        ask([&](const T& value) {
            got = value;
            loop.quit();
        });
        if (!got) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!got)
            qFatal("the shared state never answered");
        return *got;
    }

    static SharedState::Sought seek(SharedState& state, const QString& key)
    {
        return waitFor<SharedState::Sought>([&](auto then) {
            state.answerOrClaim(key, QStringLiteral("call|") + key, 60000, {}, QDeadlineTimer(2000), then);
        });
    }

    static SharedState::Spending spend(SharedState& state, int limit)
    {
        return waitFor<SharedState::Spending>(
            [&](auto then) { state.spendCall(QDateTime::currentDateTimeUtc().date(), limit, then); });
    }

    // Every step sent on the state's link before this one has been carried out.
    static void settle(SharedState& state)
    {
        waitFor<bool>([&](auto then) { state.claim(QStringLiteral("settle"), 1, then); });
    }

private slots:
    // Every client here talks to this machine only.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void init()
    {
        m_dated = true;
        m_searchDelayMs = 0;
        m_callsPerAddress = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        m_redis = std::make_unique<RedisServerProcess>(kRedisPassword);
        QString error;
        // Without a Redis these tests prove nothing: a missing server fails them.
        QVERIFY2(m_redis->start(&error), qPrintable(error));
        m_standIn = std::make_unique<BrowseStandIn>();
        m_standIn->expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        m_standIn->searchReply = [this](const BrowseStandIn::Asked& asked) {
            return StandInReply{
                200, searchAnswerFor(asked.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), m_dated),
                m_searchDelayMs};
        };
        QVERIFY(m_standIn->start() > 0);
    }

    void cleanup()
    {
        for (const auto& service : m_instances) {
            const QByteArray log = service->output();
            if (QTest::currentTestFailed())
                qWarning("instance log:\n%s", log.constData());
            // The password never reaches a log line.
            QVERIFY2(!log.contains(kRedisPassword.toUtf8()), log.constData());
            // In the sanitized build, the instances' own reports end up here.
            QVERIFY2(!log.contains("runtime error:") && !log.contains("Sanitizer"), log.constData());
        }
        m_instances.clear();
        m_standIn.reset();
        m_redis.reset();
    }

    void identicalSearchesCostOneMarketplaceCall_data()
    {
        QTest::addColumn<bool>("together");
        QTest::newRow("one after the other") << false;
        // The second asks while the first instance's call is still out.
        QTest::newRow("at the same moment") << true;
    }

    void identicalSearchesCostOneMarketplaceCall()
    {
        QFETCH(bool, together);
        QVERIFY(startInstances());
        m_searchDelayMs = together ? 400 : 0;
        QList<QDomDocument> answers;
        if (together) {
            QNetworkReply* first = send(0, QStringLiteral("phone cases"));
            QNetworkReply* second = send(1, QStringLiteral("phone cases"));
            answers << read(first) << read(second);
        } else {
            answers << search(0, QStringLiteral("phone cases")) << search(1, QStringLiteral("phone cases"));
        }
        QCOMPARE(marketplaceSearches(), 1);
        for (const QDomDocument& answer : answers) {
            QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
            QCOMPARE(texts(answer, "ItemID").size(), 2);
        }
        QCOMPARE(texts(answers[0], "ItemID"), texts(answers[1], "ItemID"));
        // Another search is another call.
        QCOMPARE(text(search(1, QStringLiteral("phone chargers")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(marketplaceSearches(), 2);
    }

    void distinctSearchesCallTheMarketplaceAtOnce_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("alone") << false;
        QTest::newRow("sharing in Redis") << true;
    }

    // Many installs asking different things at the same moment: their calls
    // all go out together, none queued behind another's answer.
    void distinctSearchesCallTheMarketplaceAtOnce()
    {
        QFETCH(bool, shared);
        // A budget of 100 leaves room for the 20 searches, so none is held back by the count.
        QVERIFY(startInstances(100, 1, shared));
        // Held past the instance's time-out: a call queued behind these
        // would never reach the marketplace at all.
        m_searchDelayMs = 30000;
        constexpr int kSearches = 20;
        // The installs' connections are their own, so the client side
        // holds nothing back either.
        NetworkPool installs(kSearches);
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < kSearches; ++i)
            replies.emplace_back(installs.get(searchRequest(0, QStringLiteral("lot %1").arg(i))));
        // The limit of 8 seconds ends well before the first reply at 30, so all 20 calls must be
        // open together to reach the count.
        QTRY_COMPARE_WITH_TIMEOUT(marketplaceSearches(), kSearches, 8000);
        // The answers are of no interest, and waiting for them would take the full delay.
        for (const auto& reply : replies)
            reply->abort();
    }

    void theBudgetAndTheTokenAreShared()
    {
        QVERIFY(startInstances(3));
        // Distinct searches from both instances at once: one token between them.
        QList<QNetworkReply*> replies;
        for (const char* words : {"alpha", "bravo", "charlie"})
            replies << send(replies.size() % 2, QLatin1String(words));
        for (QNetworkReply* reply : replies)
            QCOMPARE(text(read(reply), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->tokensIssued, 1);
        QCOMPARE(marketplaceSearches(), 3);
        // The three calls were the day's budget of both: each now refuses alike.
        for (int i = 0; i < 2; ++i) {
            const QDomDocument spent = search(i, QStringLiteral("delta %1").arg(i));
            QCOMPARE(text(spent, "Ack"), QStringLiteral("Failure"));
            QCOMPARE(text(spent, "ErrorCode"), QStringLiteral("22"));
            QVERIFY2(text(spent, "LongMessage").contains(QStringLiteral("spent today's 3 marketplace calls")),
                     qPrintable(text(spent, "LongMessage")));
        }
        QCOMPARE(marketplaceSearches(), 3);
    }

    void aListingWithoutACreationDateStartsWhenTheFirstInstanceSawIt()
    {
        m_dated = false;
        QVERIFY(startInstances());
        const QDomDocument first = search(0, QStringLiteral("radio"));
        QCOMPARE(texts(first, "StartTime").size(), 1);
        const QString seen = texts(first, "StartTime").constFirst();
        // Later than that millisecond, the second instance's own sighting
        // would give another time.
        const qint64 seenMs = QDateTime::fromString(seen, Qt::ISODateWithMs).toMSecsSinceEpoch();
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > seenMs + 2);
        // Another search (no shared answer) holding the same listing.
        const QDomDocument second = search(1, QStringLiteral("radio tubes"));
        QCOMPARE(marketplaceSearches(), 2);
        const QStringList ids = texts(second, "ItemID");
        const qsizetype radio = ids.indexOf(texts(first, "ItemID").constFirst());
        QVERIFY(radio >= 0);
        QCOMPARE(texts(second, "StartTime").at(radio), seen);
    }

    void searchesGoOnWhileRedisIsAwayAndShareAgainWhenItIsBack()
    {
        QVERIFY(startInstances());
        // Each instance sets a few calls aside with its first.
        QCOMPARE(text(search(0, QStringLiteral("before")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(search(1, QStringLiteral("before too")), "Ack"), QStringLiteral("Success"));
        m_redis->stop();
        // Alone, each instance answers from the marketplace itself, with
        // the calls it set aside.
        for (int i = 0; i < 2; ++i) {
            const QDomDocument answer = search(i, QStringLiteral("away"));
            QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
            QCOMPARE(texts(answer, "ItemID").size(), 1);
        }
        QString error;
        QVERIFY2(m_redis->restart(&error), qPrintable(error));
        // Each instance asks Redis again once a second, searched or not.
        QTRY_VERIFY_WITH_TIMEOUT(
            instance(0).output().contains("Redis back") && instance(1).output().contains("Redis back"), 20000);
        const qsizetype calls = marketplaceSearches();
        QCOMPARE(text(search(0, QStringLiteral("after")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(search(1, QStringLiteral("after")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(marketplaceSearches(), calls + 1);
        for (int i = 0; i < 2; ++i) {
            const QByteArray log = instance(i).output();
            QCOMPARE(log.count("Redis unreachable"), 1);
            QCOMPARE(log.count("Redis back"), 1);
        }
    }

    // A greedy client cannot spend the day of all, whichever instance it asks.
    void oneAddressHasItsShareOfTheDayOnEveryInstance()
    {
        m_callsPerAddress = 2;
        QVERIFY(startInstances());
        const QByteArray greedy = "203.0.113.9";
        QCOMPARE(text(read(send(0, QStringLiteral("first"), greedy)), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(read(send(1, QStringLiteral("second"), greedy)), "Ack"), QStringLiteral("Success"));
        const QDomDocument refused = read(send(0, QStringLiteral("third"), greedy));
        QCOMPARE(text(refused, "ErrorCode"), QStringLiteral("22"));
        QVERIFY2(text(refused, "LongMessage").contains(QStringLiteral("share of today's marketplace calls (2)")),
                 qPrintable(text(refused, "LongMessage")));
        QCOMPARE(text(read(send(1, QStringLiteral("fourth"), greedy)), "ErrorCode"), QStringLiteral("22"));
        // What it asked before is still answered from the kept answer, and
        // another client is served.
        QCOMPARE(text(read(send(1, QStringLiteral("first"), greedy)), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(read(send(1, QStringLiteral("third"), "198.51.100.4")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(marketplaceSearches(), 3);
    }

    // SIGTERM, as systemd stops the service: the search under way is
    // answered, then the instance ends with 0.
    void aStoppedInstanceFinishesWhatIsUnderWay()
    {
        QVERIFY(startInstances(100, 1));
        m_searchDelayMs = 1500;
        QNetworkReply* slow = send(0, QStringLiteral("slow"));
        QTRY_COMPARE(marketplaceSearches(), 1);
        ::kill(pid_t(instance(0).processId()), SIGTERM);
        QCOMPARE(text(read(slow), "Ack"), QStringLiteral("Success"));
        QCOMPARE(instance(0).terminate(10000), 0);
        const QByteArray log = instance(0).output();
        QVERIFY2(log.contains("stopping: 1 answers under way") && log.contains(" stopped"), log.constData());
    }

    void aSharingInstanceTellsItsHealthAndMetrics()
    {
        QVERIFY(startInstances(50, 1));
        QCOMPARE(text(search(0, QStringLiteral("lamp")), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(search(0, QStringLiteral("lamp")), "Ack"), QStringLiteral("Success"));
        QNetworkReply* health = m_client.get(QNetworkRequest(QUrl(instance(0).base() + QStringLiteral("/healthz"))));
        QSignalSpy healthDone(health, &QNetworkReply::finished);
        QVERIFY(healthDone.wait(10000));
        QCOMPARE(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray healthBody = health->readAll();
        QVERIFY2(healthBody.contains(R"("sharedState":{"kind":"redis","shared":true})"), healthBody.constData());
        QNetworkReply* metrics = m_client.get(QNetworkRequest(QUrl(instance(0).base() + QStringLiteral("/metrics"))));
        QSignalSpy metricsDone(metrics, &QNetworkReply::finished);
        QVERIFY(metricsDone.wait(10000));
        const QByteArray body = metrics->readAll();
        for (const char* line :
             {"quorvel_marketplace_calls_total 1\n", "quorvel_cache_hits_total 1\n", "quorvel_budget_calls_limit 50\n",
              "quorvel_redis_up 1\n", "quorvel_redis_step_seconds_bucket{le=\"+Inf\"}"})
            QVERIFY2(body.contains(line), body.constData());
        health->deleteLater();
        metrics->deleteLater();
    }

    void theDaysCountOutlivesARestartOfRedis()
    {
        QVERIFY(startInstances(3));
        QCOMPARE(text(search(0, QStringLiteral("one")), "Ack"), QStringLiteral("Success"));
        QString error;
        // Restarted without persistence: Redis forgot the day's count. The
        // instances put it back, and set nothing more aside meanwhile.
        QVERIFY2(m_redis->restart(&error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(text(search(0, QStringLiteral("two")), "Ack"), QStringLiteral("Success"), 10000);
        QCOMPARE(text(search(1, QStringLiteral("three")), "Ack"), QStringLiteral("Success"));
        const QDomDocument spent = search(1, QStringLiteral("four"));
        QCOMPARE(text(spent, "ErrorCode"), QStringLiteral("22"));
        QCOMPARE(marketplaceSearches(), 3);
        // The instances took up the new Redis at once, without an outage.
        QVERIFY(!instance(0).output().contains("Redis unreachable"));
    }

    void aPausedRedisHoldsNoSearch()
    {
        QVERIFY(startInstances());
        QCOMPARE(text(search(0, QStringLiteral("before")), "Ack"), QStringLiteral("Success"));
        // Redis keeps the connection open but answers nothing: the search
        // must not wait on it.
        m_redis->pause();
        const QDomDocument answer = search(0, QStringLiteral("paused"));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
        // The outage is told once its step time-out has passed, which may be
        // just after the search was answered.
        QTRY_VERIFY_WITH_TIMEOUT(instance(0).output().contains("Redis unreachable"), 5000);
        m_redis->resume();
    }

    void aStoredValueIsReadNoFurtherThanItsCap()
    {
        const RedisAddress address = redisAt(kRedisPassword.toUtf8());
        RedisSharedState::Settings settings;
        settings.answerCap = 1000;
        QStringList log;
        const auto clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
        const auto sink = [&log](const QString& line) { log << line; };
        // Stored by one instance, read by another.
        RedisSharedState writer(address, {}, clock, sink);
        RedisSharedState state(address, settings, clock, sink);
        writer.keepAnswer(QStringLiteral("small"), QByteArray(1000, 'a'), 60000, QStringLiteral("call|small"));
        writer.keepAnswer(QStringLiteral("large"), QByteArray(1001, 'a'), 60000, QStringLiteral("call|large"));
        settle(writer);
        QCOMPARE(seek(state, QStringLiteral("small")).answer, std::optional<QByteArray>(QByteArray(1000, 'a')));
        // Too large to read: as if there were none, so the call is made again.
        const SharedState::Sought large = seek(state, QStringLiteral("large"));
        QCOMPARE(large.answer, std::nullopt);
        QVERIFY(large.claimed);
        QVERIFY2(!log.join(' ').contains(QStringLiteral("unreachable")), qPrintable(log.join('\n')));
    }

    void oneInstanceMakesACallAndItsAnswerReleasesTheClaim()
    {
        const RedisAddress address = redisAt(kRedisPassword.toUtf8());
        const auto clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
        RedisSharedState first(address, {}, clock, {});
        RedisSharedState second(address, {}, clock, {});
        const QString key = QStringLiteral("EBAY_US|q=lamp");
        const SharedState::Sought asked = seek(first, key);
        QCOMPARE(asked.answer, std::nullopt);
        QVERIFY(asked.claimed);
        // The other instance waits for that call instead of making its own.
        const SharedState::Sought waiting = seek(second, key);
        QCOMPARE(waiting.answer, std::nullopt);
        QVERIFY(!waiting.claimed);
        first.keepAnswer(key, QByteArrayLiteral("{\"total\":0}"), 60000, QStringLiteral("call|") + key);
        settle(first);
        const SharedState::Sought kept = seek(second, key);
        QCOMPARE(kept.answer, std::optional<QByteArray>(QByteArrayLiteral("{\"total\":0}")));
        QVERIFY(!kept.claimed);
        // Keeping the answer gave the claim up: the next call may be anyone's.
        QVERIFY(waitFor<bool>([&](auto then) { second.claim(QStringLiteral("call|") + key, 60000, then); }));
    }

    void anInstanceReadsTheAnswersItKeptWithoutAskingRedis()
    {
        const RedisAddress address = redisAt(kRedisPassword.toUtf8());
        QStringList log;
        RedisSharedState state(
            address, {}, [] { return QDateTime::currentMSecsSinceEpoch(); },
            [&log](const QString& line) { log << line; });
        const QString key = QStringLiteral("EBAY_US|q=kettle");
        QVERIFY(seek(state, key).claimed);
        state.keepAnswer(key, QByteArrayLiteral("{\"total\":1}"), 60000, QStringLiteral("call|") + key);
        settle(state);
        // Redis answers nothing now: asking it would be noticed as an outage.
        m_redis->pause();
        const SharedState::Sought kept = seek(state, key);
        m_redis->resume();
        QCOMPARE(kept.answer, std::optional<QByteArray>(QByteArrayLiteral("{\"total\":1}")));
        QVERIFY2(!log.join(' ').contains(QStringLiteral("unreachable")), qPrintable(log.join('\n')));
    }

    // Alone from the start, with no calls set aside: nothing is spent that
    // the other instances could not know of.
    void aWrongPasswordLeavesTheInstanceAloneAndSpendingNothing()
    {
        const RedisAddress address = redisAt(QByteArrayLiteral("not-the-password"));
        QStringList log;
        RedisSharedState state(
            address, {}, [] { return QDateTime::currentMSecsSinceEpoch(); },
            [&log](const QString& line) { log << line; });
        for (int i = 0; i < 3; ++i) {
            const SharedState::Spending spent = spend(state, 10);
            QVERIFY(!spent.calls);
            QVERIFY(!spent.budgetSpent);
        }
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("Redis unreachable")), qPrintable(log.first()));
        QVERIFY(!log.first().contains(QStringLiteral("not-the-password")));
    }

    void thePasswordFileMustBeTheOwnersAlone_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("accepted");
        // The permissions travel through the table as a plain int and are cast back where they are
        // set.
        QTest::newRow("owner only") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner) << true;
        QTest::newRow("group may read") << int(QFileDevice::ReadOwner | QFileDevice::ReadGroup) << false;
        QTest::newRow("anyone may read") << int(QFileDevice::ReadOwner | QFileDevice::ReadOther) << false;
    }

    void thePasswordFileMustBeTheOwnersAlone()
    {
        QFETCH(int, permissions);
        QFETCH(bool, accepted);
        QFile file(m_dir->filePath(QStringLiteral("password")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("s3cret-word\n# comment\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
        QString error;
        const std::optional<QByteArray> password = loadRedisPassword(file.fileName(), {}, &error);
        QCOMPARE(password.has_value(), accepted);
        if (accepted)
            QCOMPARE(*password, QByteArray("s3cret-word"));
        else
            QVERIFY2(error.contains(QStringLiteral("chmod 600")) && !error.contains(QStringLiteral("s3cret")),
                     qPrintable(error));
    }
};

QUORVEL_TEST_MAIN(SharedStateTest)
#include "tst_service_shared_state.moc"

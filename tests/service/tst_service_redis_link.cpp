// The link to Redis against a Redis that misbehaves: a hostile proxy in
// front of a real redis-server answers with replies announced as gigabytes,
// drips them, lies about the day's count or refuses writes; and a Redis
// reached over TLS, whose certificate is checked and whose wire carries
// neither the password nor the token readable.
#include "RedisSharedState.h"
#include "RespProxy.h"
#include "SealedToken.h"
#include "ServiceProcesses.h"
#include "TempHome.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Distinctive enough to be searched for in the log and in the recorded traffic.
const QByteArray kPassword = "link-pass-5b1d";

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Turns a call that answers through a callback into one that returns its value. The callback
// writes to locals of this function; that holds because a missing answer ends the process through
// qFatal instead of returning while the callback is still pending.
template <typename T, typename Ask>
T waitFor(Ask ask)
{
    std::optional<T> got;
    QEventLoop loop;
    ask([&](const T& value) {
        got = value;
        loop.quit();
    });
    // The callback may already have run inside ask(). Its quit() came before exec() and would have
    // no effect, so entering the loop then would mean waiting for the ten-second timer.
    if (!got) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!got)
        qFatal("the shared state never answered");
    return *got;
}

// Asks under the key and under a second name made from it: "lamp" goes with "call|lamp". The
// deadline is the one the state itself sets for a search.
SharedState::Sought seek(SharedState& state, const QString& key)
{
    return waitFor<SharedState::Sought>([&](auto then) {
        state.answerOrClaim(key, QStringLiteral("call|") + key, 60000, {}, state.searchDeadline(), then);
    });
}

// Counts against today's date in UTC, the same day that names the counter in Redis. The calls
// member of the result is empty when nothing was granted.
SharedState::Spending spend(SharedState& state, int limit)
{
    return waitFor<SharedState::Spending>(
        [&](auto then) { state.spendCall(QDateTime::currentDateTimeUtc().date(), limit, then); });
}

// Runs the event loop for a while.
void pass(int ms)
{
    // A plain sleep would hold up the timers and socket signals of this thread, which need a
    // running event loop.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so this one check
    // covers a missing tool, a hang and an error exit.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), tool.readAll().constData());
        return false;
    }
    return true;
}

// A byte-for-byte forwarder that keeps what crossed it, as one who watches
// the network would.
class WireTap final : public QTcpServer
{
public:
    explicit WireTap(quint16 target) : m_target(target) { }
    // Gathers both directions of all connections, in order of arrival.
    QByteArray seen;

protected:
    // Pairs the accepted socket with a new one to the target and copies between them. Both belong
    // to the tap and go with it.
    void incomingConnection(qintptr descriptor) override
    {
        auto* client = new QTcpSocket(this);
        client->setSocketDescriptor(descriptor);
        auto* server = new QTcpSocket(this);
        // The connection is not up yet when this returns. Bytes written meanwhile are buffered by
        // the socket and go out once it is connected.
        server->connectToHost(QHostAddress::LocalHost, m_target);
        connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
            const QByteArray bytes = client->readAll();
            seen += bytes;
            server->write(bytes);
        });
        connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            const QByteArray bytes = server->readAll();
            seen += bytes;
            client->write(bytes);
        });
        // disconnectFromHost sends what is still buffered before it closes, so the last bytes of
        // one side still reach the other.
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

private:
    quint16 m_target;
};

} // namespace

// init() and cleanup() surround every test function and every data row, so each gets a fresh Redis
// and proxy and starts with an empty log. Tests reach Redis through the proxy unless they replace
// the port or the address.
class RedisLinkTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RedisServerProcess> m_redis;
    std::unique_ptr<RespProxy> m_proxy;
    QStringList m_log;

    // The address of the proxy, not of Redis itself. Tests that want a direct link copy it and
    // change the port, keeping the password.
    RedisAddress proxied() const
    {
        RedisAddress address;
        address.host = QStringLiteral("127.0.0.1");
        address.port = m_proxy->serverPort();
        address.password = kPassword;
        return address;
    }

    // The log callback holds this object, so a state must not outlive it; the tests keep their
    // states in local variables. With no settings given, the defaults apply.
    std::unique_ptr<RedisSharedState> stateAt(const RedisAddress& address, RedisSharedState::Settings settings = {})
    {
        return std::make_unique<RedisSharedState>(address, settings, now,
                                                  [this](const QString& line) { m_log << line; });
    }

    QString log() const { return m_log.join(QLatin1Char('\n')); }

private slots:
    // Redis has to run first, because the proxy is built with its port.
    void init()
    {
        m_log.clear();
        m_redis = std::make_unique<RedisServerProcess>(QString::fromLatin1(kPassword));
        QString error;
        QVERIFY2(m_redis->start(&error), qPrintable(error));
        m_proxy = std::make_unique<RespProxy>(m_redis->port());
        QVERIFY(m_proxy->start() > 0);
    }

    void cleanup()
    {
        // Checked after every test, so whichever failure a test provokes, the password must not
        // have been written to the log.
        QVERIFY2(!log().contains(QString::fromLatin1(kPassword)), qPrintable(log()));
        m_proxy.reset();
        m_redis.reset();
    }

    // Head is the start of the forged reply and filler the bytes that follow it. The row with an
    // empty head forges nothing and slows the genuine replies instead. The last column is the
    // reason expected in the log.
    void aHostileReplyCostsAStepItsDeadlineAndNoMore_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<QString>("logged");
        // The announced length is 2147483648 bytes, one more than a signed 32-bit number can hold.
        QTest::newRow("a string announced as 2 GiB")
            << QByteArray("$2147483648\r\n") << QByteArray(4096, 'x') << 0 << "a reply larger than";
        // The filler is a valid integer reply, so the array keeps growing by well-formed elements
        // and only the announced count gives it away.
        QTest::newRow("an array announced with 2^31 values")
            << QByteArray("*2147483647\r\n") << QByteArray(":1\r\n") << 0 << "a reply larger than";
        // The filler repeats the head, so each array's first element opens another array and none
        // is ever completed.
        QTest::newRow("arrays in arrays without end")
            << QByteArray("*1000\r\n") << QByteArray("*1000\r\n") << 0 << "nested";
        // The plus sign opens a simple string whose line end does not come, so the reply stays
        // incomplete while the connection is open.
        QTest::newRow("no reply at all, the link kept open")
            << QByteArray("+") << QByteArray() << 0 << "no reply within 250 ms";
        // At this pace even the five bytes of "+OK" with its line end take about half a second,
        // twice the 250 ms a step may last. A deadline that started anew with each byte would not
        // be reached.
        QTest::newRow("a reply dripping a byte every 100 ms")
            << QByteArray() << QByteArray() << 100 << "no reply within 250 ms";
        QTest::newRow("not the protocol")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << QByteArray() << 0 << "Protocol error";
    }

    void aHostileReplyCostsAStepItsDeadlineAndNoMore()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, filler);
        QFETCH(int, dripMs);
        QFETCH(QString, logged);
        m_proxy->dripMs = dripMs;
        // Forges the replies to EVAL alone; other commands, such as those that open the link, get
        // through to Redis. Where there is filler, 512 MiB of it are on offer.
        if (!head.isEmpty())
            m_proxy->forge = [head, filler](const RespProxy::Command& command) -> std::optional<ForgedReply> {
                if (command.first().toUpper() != "EVAL")
                    return std::nullopt;
                return ForgedReply{head, filler, filler.isEmpty() ? 0 : 512LL * 1024 * 1024};
            };
        RedisSharedState::Settings settings;
        // A low cap, far below the sizes that the rows announce.
        settings.answerCap = 64 * 1024;
        const auto state = stateAt(proxied(), settings);
        QElapsedTimer took;
        took.start();
        // The bound of one second leaves room above the 250 ms step on a slow machine, yet is far
        // below what reading the forged reply would take.
        const SharedState::Sought sought = seek(*state, QStringLiteral("EBAY_US|q=lamp"));
        // Answered from memory by the step's deadline: the search goes on.
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(sought.claimed);
        // Retried because the line may be logged after the search has been answered.
        QTRY_VERIFY2(log().contains(QStringLiteral("Redis unreachable")), qPrintable(log()));
        QVERIFY2(log().contains(logged), qPrintable(log()));
        // The link was given up long before the half gigabyte on offer.
        pass(200);
        // The proxy may have pushed some megabytes into socket buffers before the link closed, so
        // the limit is 16 MiB of the 512 on offer and not zero.
        QVERIFY2(m_proxy->forgedBytesSent < 16 * 1024 * 1024, qPrintable(QString::number(m_proxy->forgedBytesSent)));
        QCOMPARE(log().count(QStringLiteral("Redis unreachable")), 1);
    }

    // A Redis that says the day holds one call whatever was counted.
    void aCountThatDoesNotGrowIsNotBelieved()
    {
        m_proxy->forge = RespProxy::countIsAlwaysOne;
        const auto state = stateAt(proxied());
        // A count of one stays under the limit of five however often it is asked, so believing it
        // could grant all twelve calls. At most the first may pass, when one is still a plausible
        // answer.
        int made = 0;
        for (int i = 0; i < 12; ++i)
            made += spend(*state, 5).calls ? 1 : 0;
        QVERIFY2(made <= 1, qPrintable(QString::number(made)));
        QVERIFY2(log().contains(QStringLiteral("cannot be right")), qPrintable(log()));
    }

    // A full Redis refuses every write: one line says so, not one a step.
    void aRefusingRedisIsToldOnce()
    {
        // Every command is refused, whatever it is, while the connection itself keeps working.
        m_proxy->forge = [](const RespProxy::Command&) -> std::optional<ForgedReply> {
            return ForgedReply{"-OOM command not allowed when used memory > 'maxmemory'.\r\n", {}, 0};
        };
        const auto state = stateAt(proxied());
        // Twenty rounds with a pause of 100 ms take at least two seconds, which gives repeated
        // failures time to show up as repeated lines.
        for (int i = 0; i < 20; ++i) {
            seek(*state, QStringLiteral("EBAY_US|q=%1").arg(i));
            // With no count to rely on, the state must refuse the call rather than guess.
            QVERIFY(!spend(*state, 100).calls);
            pass(100);
        }
        QCOMPARE(log().count(QStringLiteral("Redis unreachable")), 1);
        QVERIFY2(log().contains(QStringLiteral("OOM")), qPrintable(log()));
        // A link that connects but has its writes refused must not be reported as recovered.
        QVERIFY2(!log().contains(QStringLiteral("Redis back")), qPrintable(log()));
    }

    // Redis that restarted lost the day's count: the instance's knowledge
    // puts it back before anything more is set aside.
    void theDaysCountComesBackToARedisThatLostIt()
    {
        // Goes straight to Redis, since the proxy plays no part in this test.
        RedisAddress direct = proxied();
        direct.port = m_redis->port();
        const auto state = stateAt(direct);
        for (int i = 0; i < 3; ++i)
            QVERIFY(spend(*state, 8).calls);
        QString error;
        QVERIFY2(m_redis->restart(&error), qPrintable(error));
        // Asked again and again while Redis comes back: never past the limit.
        int made = 3;
        // Forty tries 100 ms apart leave at least four seconds for the link to return. Three calls
        // were granted before the restart, so five more must follow to make exactly eight: fewer
        // would mean that calls were lost, more that the count began again at zero.
        for (int i = 0; i < 40; ++i) {
            if (spend(*state, 8).calls)
                ++made;
            pass(100);
        }
        QCOMPARE(made, 8);
    }

    // A Redis at its memory limit with volatile-lru, as README sets it up:
    // answers go, least recently used first; the day's count stays.
    void aFullRedisEvictsAnswersAndNeverTheDaysCount()
    {
        // A server of its own, because the one from init() runs without a memory limit.
        RedisServerProcess small(QString::fromLatin1(kPassword));
        small.extraArguments = {QStringLiteral("--maxmemory"), QStringLiteral("4mb"),
                                QStringLiteral("--maxmemory-policy"), QStringLiteral("volatile-lru")};
        QString error;
        QVERIFY2(small.start(&error), qPrintable(error));
        RedisAddress address = proxied();
        address.port = small.port();
        const auto state = stateAt(address);
        QVERIFY(spend(*state, 1000).calls);
        // 300 answers of 50 KiB come to about 14.6 MiB against a limit of 4 MiB, so Redis has to
        // evict. The answers carry a lifetime, and volatile-lru chooses among keys that have one.
        for (int i = 0; i < 300; ++i)
            state->keepAnswer(QStringLiteral("EBAY_US|q=%1").arg(i), QByteArray(50 * 1024, 'a'), 600000,
                              QStringLiteral("call|%1").arg(i));
        // keepAnswer reports nothing back, so a claim made after the answers is waited for
        // instead, before the database is looked at.
        waitFor<bool>([&](auto then) { state->claim(QStringLiteral("settle"), 1, then); });
        // A second connection that reads the raw keys, past anything the state holds in its own
        // memory.
        RedisConnection direct(address, {});
        // A failed command yields an empty value, which fails the comparison at the caller. The
        // five-second deadline ends before the ten seconds of waitFor().
        const auto ask = [&direct](const RedisConnection::Command& command) {
            return waitFor<RedisValue>([&](auto then) {
                direct.run({command}, QDeadlineTimer(5000),
                           [then](const RedisConnection::Replies* replies, const RedisFailure*) {
                               then(replies ? replies->front() : RedisValue());
                           });
            });
        };
        const QByteArray day = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toLatin1();
        // Four calls were set aside with the first.
        QCOMPARE(ask({"GET", "quorvel:calls:" + day}).text, QByteArray("4"));
        // 4 MiB have room for at most 81 bodies of 50 KiB, so a limit of 150 keys leaves a margin
        // for the small ones.
        const RedisValue keys = ask({"DBSIZE"});
        QVERIFY2(keys.integer < 150, qPrintable(QString::number(keys.integer)));
        // The newest answer is there, the oldest gone.
        QCOMPARE(ask({"EXISTS", "quorvel:answer:EBAY_US|q=299"}).integer, 1);
        QCOMPARE(ask({"EXISTS", "quorvel:answer:EBAY_US|q=0"}).integer, 0);
    }

    // The tap listens on loopback, which "localhost" reaches as well, so the last row fails on the
    // name in the certificate and not on the connection.
    void theCertificateOfATlsRedisIsChecked_data()
    {
        QTest::addColumn<bool>("rightAuthority");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("shared");
        QTest::newRow("signed by the given authority") << true << "127.0.0.1" << true;
        QTest::newRow("signed by another") << false << "127.0.0.1" << false;
        QTest::newRow("made out to another name") << true << "localhost" << false;
    }

    // Makes its certificates with openssl, starts a TLS Redis behind a WireTap and connects a
    // state through it. The first row goes on to read what crossed the wire; the others end once
    // the refusal is in the log.
    void theCertificateOfATlsRedisIsChecked()
    {
        QFETCH(bool, rightAuthority);
        QFETCH(QString, host);
        QFETCH(bool, shared);
        QTemporaryDir dir;
        const auto file = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QVERIFY2(!openssl.isEmpty(), "openssl is not installed (scripts/install-deps.sh --test installs it)");
        // A certificate authority of the test's own, another one, and the
        // server's certificate for 127.0.0.1 alone.
        for (const char* ca : {"ca", "other"})
            QVERIFY(runTool(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                      QStringLiteral("/CN=%1 test authority").arg(QLatin1String(ca)), "-keyout",
                                      file(ca) + ".key", "-out", file(ca) + ".pem"}));
        // Only a signing request; the authority signs it below, once the file with the extension
        // exists.
        QVERIFY(runTool(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=redis", "-keyout",
                                  file("server.key"), "-out", file("server.csr")}));
        QFile extensions(file("server.ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        // The address is listed as an IP entry and no DNS name is given, so a client that asks for
        // "localhost" finds no match.
        extensions.write("subjectAltName=IP:127.0.0.1\n");
        extensions.close();
        QVERIFY(runTool(openssl,
                        {"x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
                         "-CAcreateserial", "-days", "2", "-extfile", file("server.ext"), "-out", file("server.pem")}));
        RedisServerProcess tlsRedis(QString::fromLatin1(kPassword));
        tlsRedis.tls = RedisServerProcess::TlsFiles{file("server.pem"), file("server.key"), file("ca.pem")};
        QString error;
        QVERIFY2(tlsRedis.start(&error), qPrintable(error));
        WireTap tap(tlsRedis.port());
        QVERIFY(tap.listen(QHostAddress::LocalHost, 0));

        RedisSharedState::Settings settings;
        // A TLS handshake takes longer than a plain connection, so the step gets more time than
        // the default 250 ms.
        settings.timeoutMs = 2000;
        settings.tokenKey = QByteArray(32, 's');
        RedisAddress address;
        address.host = host;
        address.port = tap.serverPort();
        address.tls = true;
        address.password = kPassword;
        // This file decides whom the client trusts. The server's certificate is signed by "ca" in
        // every row, so "other" leaves it without a known issuer.
        address.caFile = file(rightAuthority ? "ca.pem" : "other.pem");
        const auto state = stateAt(address, settings);
        const QByteArray token = "v^1.1#i^1#secret-token-of-the-marketplace";
        state->keepToken({token, now() + 3600000});
        // keepToken gives no result to wait for; the spending after it does, and it also shows
        // whether Redis was reached.
        const SharedState::Spending spent = spend(*state, 100);
        // A call is granted only when the certificate was accepted, so a rejected server leaves
        // the result empty.
        QCOMPARE(spent.calls.has_value(), shared);
        if (!shared) {
            QTRY_VERIFY2(log().contains(QStringLiteral("Redis unreachable")), qPrintable(log()));
            return;
        }
        // Another instance with the key reads the token back.
        const auto other = stateAt(address, settings);
        const std::optional<SharedToken> read = waitFor<std::optional<SharedToken>>(
            [&](auto then) { other->token(then); });
        QVERIFY(read);
        QCOMPARE(read->value, token);
        // Without recorded traffic the three checks below would pass without proving anything.
        QVERIFY(!tap.seen.isEmpty());
        QVERIFY(!tap.seen.contains(kPassword));
        QVERIFY(!tap.seen.contains(token));
        // The token is sealed before it is sent, so its absence alone would not show that the link
        // is encrypted. The key prefix is not sealed, and it would be readable on a plain
        // connection.
        QVERIFY(!tap.seen.contains("quorvel:"));
    }

    // The key in the second column is used for opening only; sealing is done with the 'k' key in
    // every row.
    void aSealedTokenOpensOnlyWithItsKeyAndOnlyAsAHeaderValue_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("openedWith");
        QTest::addColumn<bool>("opens");
        const QByteArray key(32, 'k');
        QTest::newRow("the same key") << QByteArray("v^1.1#token") << key << true;
        QTest::newRow("another key") << QByteArray("v^1.1#token") << QByteArray(32, 'x') << false;
        // The key is right here, so the refusal comes from the content: a line break inside a
        // header value would begin another header.
        QTest::newRow("CR LF inside") << QByteArray("token\r\nX-Injected: 1") << key << false;
        QTest::newRow("a space inside") << QByteArray("two words") << key << false;
        QTest::newRow("empty") << QByteArray() << key << false;
    }

    void aSealedTokenOpensOnlyWithItsKeyAndOnlyAsAHeaderValue()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, openedWith);
        QFETCH(bool, opens);
        const QByteArray sealed = sealToken(token, QByteArray(32, 'k'));
        // An empty text is contained in every byte array, so the empty row is excused.
        QVERIFY(!sealed.contains(token) || token.isEmpty());
        QCOMPARE(openToken(sealed, openedWith).has_value(), opens);
        // A value changed in Redis does not open either.
        QByteArray changed = QByteArray::fromBase64(sealed);
        // Flipping the lowest bit is sure to change the byte, whatever its value, and it leaves
        // the length as it was. It is done on the decoded bytes, so the text stays valid Base64
        // and the refusal must come from the seal.
        changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
        QVERIFY(!openToken(changed.toBase64(), openedWith));
    }
};

QUORVEL_TEST_MAIN(RedisLinkTest)
#include "tst_service_redis_link.moc"

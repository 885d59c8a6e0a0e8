/*
 * Runs the text and file fetches against a local HTTP server with scripted answers, and checks the
 * body, the kind of failure and the number of requests that reached the server. Answers are
 * queued, or a handler installed, before the fetch starts, and the recorded requests afterwards
 * show whether a second attempt or a redirect took place. Several tests also set the proxy
 * setting, which outlives a single test and is therefore reset after each one. The data-driven
 * tests take their rows from the function of the same name ending in _data.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "checking/Fetch.h"
#include "net/ProxySettings.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

// Test data columns carry values through Qt's meta-type system, so the column types are declared
// to it. The macro specialises a Qt template and has to stand outside any namespace, hence the
// fully qualified names.
Q_DECLARE_METATYPE(QList<quorvel::test::Answer>)
Q_DECLARE_METATYPE(quorvel::FetchFailure::Kind)

namespace {
using Kind = FetchFailure::Kind;

// A failed check in here returns only from this helper: the test is marked as failed, but its
// caller runs on.
void expectFailure(const FetchResult& result, Kind kind)
{
    // Comes first because the kind below is read only from a result known to be a failure.
    QVERIFY(!result.succeeded());
    QCOMPARE(result.failure().kind, kind);
    // A failed fetch must hand on no part of a body. A null and an empty QString compare equal, so
    // either passes.
    QCOMPARE(result.body(), QString());
}
} // namespace

// Qt Test runs the private slots in the order declared and calls a _data slot just before the test
// it feeds. As the class has Q_OBJECT and lives in a .cpp file, the .moc file must be included at
// the end.
class TestFetch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, even a failed one, so a proxy set by
    // one test cannot divert the requests of the next.
    void cleanup() { setCurrentProxy({}); }

    void fetchText_data();
    void fetchText();
    void serverDownGivesError();
    void stalledServerGivesError();
    void bodyOverCapGivesError();
    void proxyOnCarriesBothAttempts();
    void proxyOffKeepsClientProxy();
    void proxyPortNotANumberFailsWithoutSending_data();
    void proxyPortNotANumberFailsWithoutSending();
    void fetchToFile_data();
    void fetchToFile();
    void fetchToFileServerDown();
    void answerIsReadInItsEncoding_data();
    void answerIsReadInItsEncoding();
};

void TestFetch::fetchText_data()
{
    // Each row below must stream its values in exactly this order and with these types; a mismatch
    // shows up only when the test runs.
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("expected"); // the body; empty when the fetch fails
    QTest::addColumn<int>("requests");
    // Why the fetch failed, as the caller is told; empty when it did not.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("status");

    const Kind none = Kind::Network; // not looked at for a success
    QTest::newRow("served") << QList{Answer::ok("hello")} << "hello" << 1 << "" << none << 0;
    // The inner LF becomes CR LF, while the last one is trimmed away with the outer blanks.
    QTest::newRow("LF lines joined with CR LF")
        << QList{Answer::ok("abc\ndef\n")} << "abc\r\ndef" << 1 << "" << none << 0;
    // A lone CR and a CR LF pair each count as one break, so three lines give two CR LF and no
    // empty line between them.
    QTest::newRow("CR and CR LF lines, outer blanks trimmed")
        << QList{Answer::ok("  \ta\rb\r\nc  \r\n")} << "a\r\nb\r\nc" << 1 << "" << none << 0;
    // The length 7 (3 + 1 + 3) is given because the constructor would otherwise stop at the NUL
    // and the server would never send "def".
    QTest::newRow("cut at the first NUL")
        << QList{Answer::ok(QByteArray("abc\0def", 7))} << "abc" << 1 << "" << none << 0;
    // The word is an answer like any other, not a failed fetch.
    QTest::newRow("a body reading ERROR") << QList{Answer::ok("ERROR")} << "ERROR" << 1 << "" << none << 0;
    // Nothing is left after trimming, so this fails just like an empty body. One request is
    // expected: an empty answer is not tried again.
    QTest::newRow("blanks and breaks only")
        << QList{Answer::ok(" \r\n\t \n")} << "" << 1 << "Empty answer" << Kind::Empty << 0;
    QTest::newRow("empty body") << QList{Answer::ok("")} << "" << 1 << "Empty answer" << Kind::Empty << 0;
    QTest::newRow("first refused, second served")
        << QList{Answer::closeAtOnce(), Answer::ok("second")} << "second" << 2 << "" << none << 0;
    QTest::newRow("404 then served") << QList{Answer::failure(404), Answer::ok("later")} << "later" << 2 << "" << none
                                     << 0;
    QTest::newRow("404 twice") << QList{Answer::failure(404), Answer::failure(404)} << "" << 2 << "HTTP 404 Test"
                               << Kind::HttpStatus << 404;
    QTest::newRow("500 twice") << QList{Answer::failure(500), Answer::failure(500)} << "" << 2 << "HTTP 500 Test"
                               << Kind::HttpStatus << 500;
    // The status line arrived before the connection broke, so the failure is of the network kind
    // and still carries status 200. The partial text is dropped.
    QTest::newRow("broken off twice") << QList{Answer::truncated("part"), Answer::truncated("part")} << "" << 2
                                      << "Connection closed" << Kind::Network << 200;
    // The two requests here are the redirect and its target, not two attempts.
    QTest::newRow("redirect followed") << QList{Answer::redirect("/target"), Answer::ok("target body")} << "target body"
                                       << 2 << "" << none << 0;
}

void TestFetch::fetchText()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    QFETCH(QString, failure);
    QFETCH(Kind, kind);
    QFETCH(int, status);
    HttpTestServer server;
    for (const Answer& answer : answers)
        server.enqueue(answer);
    QNetworkAccessManager client;

    // The qualifier is needed: inside the class, the plain name would find the test slot instead
    // of the function under test.
    const FetchResult result = quorvel::fetchText(server.url(QStringLiteral("/start?x=1")), client);
    // An empty failure text in the row stands for a fetch that must succeed.
    QCOMPARE(result.succeeded(), failure.isEmpty());
    QCOMPARE(result.body(), expected);
    if (!result.succeeded()) {
        QCOMPARE(result.failure().message, failure);
        QCOMPARE(result.failure().kind, kind);
        QCOMPARE(result.failure().httpStatus, status);
    }
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(server.requests().first().path(), QStringLiteral("/start"));
    if (answers.first().status == 302)
        QCOMPARE(server.requests().last().path(), QStringLiteral("/target"));
}

void TestFetch::serverDownGivesError()
{
    QNetworkAccessManager client;
    const QString address = QStringLiteral("http://127.0.0.1:%1/x").arg(unusedPort());
    const FetchResult result = quorvel::fetchText(address, client);
    expectFailure(result, Kind::Network);
    QCOMPARE(result.failure().message, QStringLiteral("Connection refused"));
    // No response ever arrived, so there is no status to report.
    QCOMPARE(result.failure().httpStatus, 0);
}

void TestFetch::stalledServerGivesError()
{
    HttpTestServer server;
    // One stall for each of the two attempts.
    server.enqueue(Answer::stall());
    server.enqueue(Answer::stall());
    QNetworkAccessManager client;
    FetchOptions options;
    // Kept short because the test waits it out twice, about 0.4 s in all.
    options.transferTimeout = 200ms;

    expectFailure(quorvel::fetchText(server.url(QStringLiteral("/slow")), client, options), Kind::Network);
    QCOMPARE(server.requests().size(), 2);
}

void TestFetch::bodyOverCapGivesError()
{
    HttpTestServer server;
    // A handler answers any number of requests, so unlike a queue it does not run out over several
    // attempts and two fetches.
    server.setHandler([](const RecordedRequest&) { return Answer::ok(QByteArray(5000, 'x')); });
    QNetworkAccessManager client;
    FetchOptions options;
    options.maxBodyBytes = 1000;

    expectFailure(quorvel::fetchText(server.url(QStringLiteral("/big")), client, options), Kind::Overlong);
    // The cap is inclusive: a body of exactly 5000 bytes passes a cap of 5000.
    options.maxBodyBytes = 5000;
    QCOMPARE(quorvel::fetchText(server.url(QStringLiteral("/big")), client, options).body(),
             QString(5000, QLatin1Char('x')));
}

void TestFetch::proxyOnCarriesBothAttempts()
{
    HttpTestServer server;
    // The 404 forces a second attempt, which must go through the proxy as well: two relayed
    // targets for two requests.
    server.enqueue(Answer::failure(404));
    server.enqueue(Answer::ok("through the proxy"));
    TestProxy proxy;
    setCurrentProxy({true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())});
    QNetworkAccessManager client;

    QCOMPARE(quorvel::fetchText(server.url(QStringLiteral("/p")), client).body(), QStringLiteral("through the proxy"));
    QCOMPARE(proxy.relayedTargets().size(), 2);
    QCOMPARE(server.requests().size(), 2);
    // A client sends an HTTP proxy the full address in the request line, not just the path.
    QVERIFY(proxy.relayedTargets().first().startsWith("http://" + server.host().toLatin1() + "/p"));
}

void TestFetch::proxyOffKeepsClientProxy()
{
    HttpTestServer server;
    server.enqueue(Answer::ok("kept"));
    TestProxy proxy;
    // The setting is off but filled in with port 1, where the test proxy does not listen. The one
    // relayed request below shows that the client's own proxy was used.
    setCurrentProxy({false, QStringLiteral("127.0.0.1"), QStringLiteral("1")});
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    QCOMPARE(quorvel::fetchText(server.url(QStringLiteral("/k")), client).body(), QStringLiteral("kept"));
    QCOMPARE(proxy.relayedTargets().size(), 1);
}

void TestFetch::proxyPortNotANumberFailsWithoutSending_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("letters") << QStringLiteral("80a");
    QTest::newRow("empty") << QString();
    // Port numbers end at 65535, so a string that parses as a number can still be refused.
    QTest::newRow("out of range") << QStringLiteral("70000");
    QTest::newRow("negative") << QStringLiteral("-8080");
}

void TestFetch::proxyPortNotANumberFailsWithoutSending()
{
    QFETCH(QString, port);
    HttpTestServer server;
    // The server would gladly answer, so a fetch that fell back to a direct connection would
    // succeed and be noticed.
    server.setHandler([](const RecordedRequest&) { return Answer::ok("direct"); });
    setCurrentProxy({true, QStringLiteral("127.0.0.1"), port});
    QNetworkAccessManager client;

    expectFailure(quorvel::fetchText(server.url(QStringLiteral("/d")), client), Kind::NotSent);
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(!quorvel::fetchToFile(server.url(QStringLiteral("/d")), client, file));
    QCOMPARE(server.requests().size(), 0);
}

void TestFetch::fetchToFile_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("content");

    // The byte columns need an explicit QByteArray, since Qt Test stores a bare literal as a
    // QString.
    QTest::newRow("served") << QList{Answer::ok("zip bytes")} << true << QByteArray("zip bytes");
    QTest::newRow("empty body is a failure") << QList{Answer::ok("")} << false << QByteArray();
    // The bytes of the first attempt must be gone from the file before the second one's are kept.
    QTest::newRow("broken first attempt is not kept")
        << QList{Answer::truncated("first part"), Answer::ok("whole body")} << true << QByteArray("whole body");
    QTest::newRow("failure page is never written")
        << QList{Answer::failure(404), Answer::failure(404)} << false << QByteArray();
    QTest::newRow("redirect followed") << QList{Answer::redirect("/file"), Answer::ok("moved")} << true
                                       << QByteArray("moved");
}

void TestFetch::fetchToFile()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, expected);
    QFETCH(QByteArray, content);
    HttpTestServer server;
    for (const Answer& answer : answers)
        server.enqueue(answer);
    QNetworkAccessManager client;
    QTemporaryFile file;
    QVERIFY(file.open());
    // Puts the file position past the start: the fetch must add its body after these bytes and
    // leave them alone, even when it fails or starts over. The broken first attempt, for example,
    // must end as "head:whole body".
    file.write("head:");

    QCOMPARE(quorvel::fetchToFile(server.url(QStringLiteral("/f")), client, file), expected);
    file.flush();
    // Writing left the position at the end, where readAll would return nothing.
    file.seek(0);
    QCOMPARE(file.readAll(), "head:" + content);
}

void TestFetch::fetchToFileServerDown()
{
    QNetworkAccessManager client;
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(!quorvel::fetchToFile(QStringLiteral("http://127.0.0.1:%1/x").arg(unusedPort()), client, file));
    QCOMPARE(file.size(), 0);
}

void TestFetch::answerIsReadInItsEncoding_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("read");
    // The single byte E9 is é in ISO-8859-1 but not valid UTF-8, so a wrong choice of encoding
    // changes the text.
    const QByteArray latinCafe = QByteArrayLiteral("caf\xe9");
    const QString cafe = QStringLiteral("caf\u00e9");
    const auto xml = [](const QByteArray& declaration, const QByteArray& text) {
        return declaration + "<T>" + text + "</T>";
    };
    const QByteArray latinDeclared = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)";
    const QByteArray utf8Declared = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // The declaration stays in the text that is returned; it only selects the decoding.
    QTest::newRow("ISO-8859-1 in the XML declaration") << QByteArray("text/xml") << xml(latinDeclared, latinCafe)
                                                       << QString::fromLatin1(latinDeclared) + "<T>" + cafe + "</T>";
    QTest::newRow("ISO-8859-1 in the Content-Type")
        << QByteArray("text/xml; charset=ISO-8859-1") << xml("", latinCafe) << "<T>" + cafe + "</T>";
    QTest::newRow("charset quoted, other letter case")
        << QByteArray("text/xml;Charset=\"iso-8859-1\"") << xml("", latinCafe) << "<T>" + cafe + "</T>";
    // The two disagree, and only reading by the header yields é.
    QTest::newRow("the Content-Type over the declaration")
        << QByteArray("text/xml; charset=ISO-8859-1") << xml(utf8Declared, latinCafe)
        << QString::fromUtf8(utf8Declared) + "<T>" + cafe + "</T>";
    // ISO-8859-1 as answers mean it: Windows-1252.
    QTest::newRow("a euro sign in ISO-8859-1")
        << QByteArray("text/xml; charset=ISO-8859-1") << xml("", "12\x80") << QStringLiteral("<T>12\u20ac</T>");
    QTest::newRow("UTF-8 when nothing is said")
        << QByteArray("text/xml") << xml("", "caf\xc3\xa9") << "<T>" + cafe + "</T>";
    // The byte order mark outranks the header's charset and is not part of the text.
    QTest::newRow("UTF-8 with its byte order mark")
        << QByteArray("text/xml; charset=ISO-8859-1") << xml("\xef\xbb\xbf", "caf\xc3\xa9") << "<T>" + cafe + "</T>";
    // Little-endian: 2 bytes of mark and 11 characters of 2 bytes make 24. The length is explicit
    // because of the NUL bytes, which here must not cut the text short.
    QTest::newRow("UTF-16 with its byte order mark")
        << QByteArray("text/xml") << QByteArray("\xff\xfe<\0T\0>\0c\0a\0f\0\xe9\0<\0/\0T\0>\0", 24)
        << "<T>" + cafe + "</T>";
    QTest::newRow("a charset the program does not know: UTF-8")
        << QByteArray("text/xml; charset=x-unknown") << xml("", "caf\xc3\xa9") << "<T>" + cafe + "</T>";
}

// An answer in ISO-8859-1 was read as UTF-8: "caf\xe9" became "caf\ufffd".
void TestFetch::answerIsReadInItsEncoding()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, read);
    HttpTestServer server;
    Answer answer = Answer::ok(body);
    answer.headers << qMakePair(QByteArrayLiteral("Content-Type"), contentType);
    server.enqueue(answer);
    QNetworkAccessManager client;
    const FetchResult result = quorvel::fetchText(server.url(QStringLiteral("/search")), client);
    QVERIFY(result.succeeded());
    QCOMPARE(result.body(), read);
}

QUORVEL_TEST_MAIN(TestFetch)
#include "tst_fetch.moc"

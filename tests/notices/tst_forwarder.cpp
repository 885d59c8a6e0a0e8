/*
 * Checks how found items leave the program: as a JSON document, as a readable message for a push
 * or chat service, or as input to a command. A test builds a request or a command line, hands it
 * to a Forwarder, waits for its delivered or failed signal, and then looks at what the server or
 * script at the other end received. The web services are played by local HTTP servers that refuse
 * what the real ones would, and the commands are small shell scripts in temporary directories. A
 * message handler collects the log in one list, emptied before each test, so that tests can check
 * that no token is written there.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "base/Logging.h"
#include "notices/ForwardDocument.h"
#include "notices/ForwardRequest.h"
#include "notices/Forwarder.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace quorvel;
using quorvel::test::Answer;
using quorvel::test::HttpTestServer;

namespace {

// Everything the program logs while a test runs.
QStringList& logged()
{
    // Made on first use, so it is there whenever the first message comes; the handler and the
    // tests work on this one list.
    static QStringList lines;
    return lines;
}

void recordLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged() << text;
}

// Put into the query of an address, then searched for in the log and in the texts meant for the
// user, where it must not turn up.
const QString kToken = QStringLiteral("tk_s3cr3t_9f8e");

// The two items differ where the document has rules: the auction has no Buy It Now price and a
// picture address without a scheme, while the fixed-price item has both prices, no picture and an
// end time that cannot be read.
NewItems twoItems()
{
    FoundItem auction;
    auction.itemId = QStringLiteral("2201");
    auction.title = QStringLiteral("Lot of 40 \"brass\" lamps");
    auction.price = QStringLiteral("12.50");
    auction.currency = QStringLiteral("USD");
    // One hour away from the UTC time below, so a document that took the wrong one of the two
    // would show it.
    auction.localEndTime = QStringLiteral("01/02/2031 10:00:00");
    auction.endTime = QStringLiteral("2031-02-01T09:00:00.000Z");
    auction.picture = QStringLiteral("pics.example/2201.jpg");
    // Starts as a copy, so whatever is not set below, such as the currency, is the same in both
    // items.
    FoundItem fixed = auction;
    fixed.itemId = QStringLiteral("2202");
    fixed.title = QStringLiteral("Cables, 100 pieces");
    fixed.price = QStringLiteral("30.00");
    fixed.buyItNowPrice = QStringLiteral("25.00");
    fixed.picture.clear();
    fixed.endTime = QStringLiteral("not a time");
    return NewItems{QStringLiteral("Lamps & cables"), 7, 2, {auction, fixed}};
}

QString pageOf(const QString& id)
{
    return QStringLiteral("https://items.example/") + id;
}

// The generic document of the test items, for that address.
ForwardRequest jsonRequest(const QString& address)
{
    return forwardRequest(ForwardFormat::Json, address, testItems(), pageOf);
}

// Whether the process has ended: no longer there, or a zombie whose parent
// (killed with it) left it to be reaped.
bool processGone(const QByteArray& pid)
{
    // The line reads like "4711 (sleep) Z 1 ...": the state follows the bracket that closes the
    // program's name, so ") Z " finds a zombie. A file that cannot be opened counts as a process
    // that has ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
}

// A script that does what `body` says, run directly (no shell string).
QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    // Returns an empty path when the file cannot be created.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The first line lets the system start the file as a program by itself, without a shell being
    // named in the command.
    file.write("#!/bin/sh\n" + body + "\n");
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// What a push or chat service puts before its user, as it took it.
struct Shown
{
    // Stays empty for Slack and Discord, whose messages carry no title here.
    QString title;
    QString message;
    QString click; // what a tap opens
};

// Stand-ins for the push and chat services, each checking what its service
// requires (per its published API) and answering as it does: ntfy (a POST to
// a topic publishes the body itself as the message; a JSON publish goes to
// the root with a valid topic), Gotify (/message with an application token
// and a message), a Slack webhook ("text") and a Discord webhook ("content"
// of 1 to 2000 characters).
class PushServices
{
public:
    PushServices()
    {
        m_server.route(QStringLiteral("/"), [this](const QHttpServerRequest& request) { return ntfyJson(request); });
        // Before the topics: a route of a name of its own wins only when it comes first.
        m_server.route(QStringLiteral("/message"),
                       [this](const QHttpServerRequest& request) { return gotify(request); });
        // The placeholder takes a single path segment, so it does not catch the longer webhook
        // paths below. A JSON document sent to a topic would be shown raw, and the test's check
        // for a leading brace would notice.
        m_server.route(QStringLiteral("/<arg>"), [this](const QString& topic, const QHttpServerRequest& request) {
            // The body is the message, whatever it holds; the title a header.
            shown << Shown{QString::fromUtf8(request.value("Title")), QString::fromUtf8(request.body()),
                           QString::fromUtf8(request.value("Click"))};
            topics << topic;
            return QHttpServerResponse(QByteArrayLiteral("{\"id\":\"x\"}"));
        });
        m_server.route(QStringLiteral("/services/hook"),
                       [this](const QHttpServerRequest& request) { return slack(request); });
        m_server.route(QStringLiteral("/api/webhooks/hook"),
                       [this](const QHttpServerRequest& request) { return discord(request); });
        // No port is given, so the system picks a free one and several runs do not get in each
        // other's way.
        m_port = m_server.listen(QHostAddress::LocalHost);
    }
    // The path is filled in last on purpose: for "/no%20spaces", a later arg() would take "%20"
    // for a place marker.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

    // Only accepted messages get in here; a refused request leaves its reason in refusals instead.
    QList<Shown> shown;
    QStringList topics;
    QList<QByteArray> refusals;

private:
    // Gives nothing for a wrong content type, for a body that does not parse and for JSON that is
    // not an object. The type is compared by its beginning, so a charset after it is allowed.
    static std::optional<QJsonObject> jsonOf(const QHttpServerRequest& request)
    {
        if (!request.value("Content-Type").startsWith("application/json"))
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    }
    // Keeps the reason as well as sending it, so that a failing test can print why the service
    // said no.
    QHttpServerResponse refuse(int status, const QByteArray& why)
    {
        refusals << why;
        return QHttpServerResponse(why, static_cast<QHttpServerResponder::StatusCode>(status));
    }
    // Strict mode makes a malformed address invalid where Qt would otherwise mend it. A value that
    // is not a string fails as well.
    static bool webAddress(const QJsonValue& value)
    {
        const QUrl url(value.toString(), QUrl::StrictMode);
        return value.isString() && url.isValid()
               && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    }
    QHttpServerResponse ntfyJson(const QHttpServerRequest& request)
    {
        static const QRegularExpression topicName(QStringLiteral("^[-_A-Za-z0-9]{1,64}$"));
        const auto json = jsonOf(request);
        // A missing topic reads as an empty string, which the pattern refuses because it asks for
        // 1 to 64 characters.
        if (!json || !topicName.match(json->value(QStringLiteral("topic")).toString()).hasMatch())
            return refuse(400, "invalid request: topic invalid");
        // Both keys may be left out, but one that is present has to hold a web address, so sending
        // it empty is refused.
        for (const char* key : {"click", "attach"}) {
            if (json->contains(QLatin1String(key)) && !webAddress(json->value(QLatin1String(key))))
                return refuse(400, QByteArray("invalid request: ") + key + " invalid");
        }
        // No tags at all gives an empty array and passes; only an entry that is not a string is
        // refused.
        const QJsonArray tags = json->value(QStringLiteral("tags")).toArray();
        for (const QJsonValue& tag : tags) {
            if (!tag.isString())
                return refuse(400, "invalid request: tags invalid");
        }
        topics << json->value(QStringLiteral("topic")).toString();
        shown << Shown{json->value(QStringLiteral("title")).toString(),
                       json->value(QStringLiteral("message")).toString(),
                       json->value(QStringLiteral("click")).toString()};
        return QHttpServerResponse(QByteArrayLiteral("{\"id\":\"x\"}"));
    }
    QHttpServerResponse gotify(const QHttpServerRequest& request)
    {
        // The token may come in the query or in the header, and it is checked before the body is
        // looked at, so a request without one gets 401 whatever it carries.
        if (request.query().queryItemValue(QStringLiteral("token")).isEmpty()
            && request.value("X-Gotify-Key").isEmpty())
            return refuse(401, "{\"error\":\"Unauthorized\"}");
        const auto json = jsonOf(request);
        if (!json || json->value(QStringLiteral("message")).toString().isEmpty())
            return refuse(400, "{\"error\":\"Bad Request\",\"errorDescription\":\"Field 'message' is required\"}");
        const QJsonObject extras = json->value(QStringLiteral("extras")).toObject();
        // A level that is missing reads as an empty object and the last step as an empty string,
        // so a request without a click address is still accepted and simply shows none.
        const QString click = extras.value(QStringLiteral("client::notification"))
                                  .toObject()
                                  .value(QStringLiteral("click"))
                                  .toObject()
                                  .value(QStringLiteral("url"))
                                  .toString();
        shown << Shown{json->value(QStringLiteral("title")).toString(),
                       json->value(QStringLiteral("message")).toString(), click};
        return QHttpServerResponse(QByteArrayLiteral("{\"id\":1}"));
    }
    QHttpServerResponse slack(const QHttpServerRequest& request)
    {
        const auto json = jsonOf(request);
        if (!json)
            return refuse(400, "invalid_payload");
        // Covers a missing field, an empty one and one that is not a string, as toString() gives
        // an empty string for each.
        if (json->value(QStringLiteral("text")).toString().isEmpty())
            return refuse(400, "no_text");
        shown << Shown{{}, json->value(QStringLiteral("text")).toString(), {}};
        return QHttpServerResponse(QByteArrayLiteral("ok"));
    }
    QHttpServerResponse discord(const QHttpServerRequest& request)
    {
        const auto json = jsonOf(request);
        // A body that is not JSON ends up as empty content and is refused just below. That is also
        // what makes it valid to use json without another check further down.
        const QString content = json ? json->value(QStringLiteral("content")).toString() : QString();
        if (content.isEmpty())
            return refuse(400, "{\"message\": \"Cannot send an empty message\", \"code\": 50006}");
        // size() counts UTF-16 units, so an emoji outside the basic plane counts as two here.
        if (content.size() > 2000)
            return refuse(400, "{\"message\": \"Invalid Form Body\", \"code\": 50035}");
        // Mentions in the text must not ping anyone.
        if (json->value(QStringLiteral("allowed_mentions")).toObject().value(QStringLiteral("parse")) != QJsonArray())
            return refuse(400, "test: mentions left on");
        shown << Shown{{}, content, {}};
        // Success without a body: the forwarder has to take 204 for delivered, not just 200.
        return QHttpServerResponse(QByteArray(), QHttpServerResponder::StatusCode::NoContent);
    }

    QHttpServer m_server;
    quint16 m_port = 0;
};

class ForwarderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each test function and each data row, so a test sees only its own
    // log lines.
    void init() { logged().clear(); }
    void documentNamesEveryField();
    void eachServiceShowsAReadableMessage_data();
    void eachServiceShowsAReadableMessage();
    void addressesAServiceCannotTakeAreRefused();
    void forwardsRunAFewAtATime();
    void timeLimitEndsWhatTheCommandStarted();
    void postCarriesTheDocument();
    void hangingServerIsLeftAtTheTimeLimit();
    void failureIsToldOncePerHour();
    void notAWebAddressIsRefused();
    void commandReadsTheDocumentOnItsInput();
    void commandArgumentsReachNoShell();
    void endlessCommandIsKilled();
    void failingCommandIsReported();
};

void ForwarderTest::initTestCase()
{
    setLoggingEnabled(true);
    // Stays in place for the rest of the run and takes over all Qt messages of the process.
    qInstallMessageHandler(recordLog);
}

void ForwarderTest::documentNamesEveryField()
{
    // The result is parsed again, so the test checks the values and not the layout or the order of
    // the keys.
    const QJsonObject document = QJsonDocument::fromJson(forwardDocument(twoItems(), pageOf)).object();
    QCOMPARE(document.value(QStringLiteral("alert")).toString(), QStringLiteral("Lamps & cables"));
    QCOMPARE(document.value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray items = document.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    const QJsonObject first = items.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toString(), QStringLiteral("2201"));
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("Lot of 40 \"brass\" lamps"));
    // Numbers and a time in UTC that a machine reads without guessing.
    QCOMPARE(first.value(QStringLiteral("price")), QJsonValue(12.5));
    // The text "12.50" has become the number 12.5. For an item without a Buy It Now price, price
    // and currentPrice are the same.
    QCOMPARE(first.value(QStringLiteral("currentPrice")), QJsonValue(12.5));
    // isNull() is true for a JSON null but not for a missing key, which would be undefined: the
    // key has to be there.
    QVERIFY(first.value(QStringLiteral("buyItNowPrice")).isNull());
    QCOMPARE(first.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
    // The milliseconds of the source time are gone, and it is the UTC time, not the local one.
    QCOMPARE(first.value(QStringLiteral("endTime")).toString(), QStringLiteral("2031-02-01T09:00:00Z"));
    QCOMPARE(first.value(QStringLiteral("page")).toString(), QStringLiteral("https://items.example/2201"));
    QCOMPARE(first.value(QStringLiteral("picture")).toString(), QStringLiteral("http://pics.example/2201.jpg"));
    // A fixed-price item is forwarded at its Buy It Now price; no picture, no address.
    const QJsonObject second = items.at(1).toObject();
    // Of the two prices, 30.00 and 25.00, the Buy It Now price is the one given as price.
    QCOMPARE(second.value(QStringLiteral("price")), QJsonValue(25.0));
    QCOMPARE(second.value(QStringLiteral("currentPrice")), QJsonValue(30.0));
    QCOMPARE(second.value(QStringLiteral("buyItNowPrice")), QJsonValue(25.0));
    QVERIFY(second.value(QStringLiteral("endTime")).isNull()); // none the service gave
    // Unlike the null checks above, this passes for an empty string, a null and a missing key
    // alike.
    QCOMPARE(second.value(QStringLiteral("picture")).toString(), QString());
    // Push and chat services read these.
    QVERIFY(document.value(QStringLiteral("message")).toString().contains(QStringLiteral("2 new item(s)")));
    QCOMPARE(document.value(QStringLiteral("text")), document.value(QStringLiteral("message")));
}

void ForwarderTest::eachServiceShowsAReadableMessage_data()
{
    // Carried as an int and cast back to the enum by the test.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedLine");
    QTest::addColumn<QString>("expectedClick");
    const QString title = QStringLiteral("New items: Lamps & cables");
    const QString line = QStringLiteral("Lot of 40 \"brass\" lamps \u2014 12.50 USD");
    const QString page = QStringLiteral("https://items.example/2201");
    QTest::newRow("ntfy") << int(ForwardFormat::Ntfy) << QStringLiteral("/my-topic_1") << title << line << page;
    QTest::newRow("gotify") << int(ForwardFormat::Gotify) << QStringLiteral("/?token=AbC.123") << title << line << page;
    // Here the path is complete already and must not be extended a second time.
    QTest::newRow("gotify, /message given")
        << int(ForwardFormat::Gotify) << QStringLiteral("/message?token=AbC") << title << line << page;
    QTest::newRow("slack") << int(ForwardFormat::Slack) << QStringLiteral("/services/hook") << QString()
                           << QStringLiteral("Lot of 40 \"brass\" lamps \u2014 12.50 USD") << QString();
    QTest::newRow("discord") << int(ForwardFormat::Discord) << QStringLiteral("/api/webhooks/hook") << QString()
                             << QStringLiteral("Lot of 40 \"brass\" lamps \u2014 12.50 USD") << QString();
}

// Sends the same two items to each service in turn and judges by what the service would put before
// its user, not by the bytes of the request.
void ForwarderTest::eachServiceShowsAReadableMessage()
{
    QFETCH(int, format);
    QFETCH(QString, path);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedLine);
    QFETCH(QString, expectedClick);
    PushServices services;
    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    NewItems items = twoItems();
    // Outside text that a service could take for its own markup.
    items.items[1].title = QStringLiteral("<!channel> **big** [deal](https://evil.example) @everyone");
    forwarder.post(forwardRequest(static_cast<ForwardFormat>(format), services.url(path), items, pageOf), 5);
    // After a failure delivered does not come, so this waits out its 5 seconds before the next
    // line reports the reason.
    QVERIFY(delivered.wait(5000) || !failed.isEmpty());
    // value(0) gives an empty default where a list has no entry, so the text can be put together
    // even when nothing was refused.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString() + QLatin1Char(' ')
                                          + QString::fromUtf8(services.refusals.value(0))));
    // Exactly one message for both items, not one for each.
    QCOMPARE(services.shown.size(), 1);
    const Shown shown = services.shown.first();
    QCOMPARE(shown.title, expectedTitle);
    // A message a person reads, not a JSON document.
    QVERIFY2(!shown.message.trimmed().startsWith(QLatin1Char('{')), qPrintable(shown.message));
    QVERIFY2(shown.message.contains(QStringLiteral("2 new item(s) found")), qPrintable(shown.message));
    QCOMPARE(shown.click, expectedClick);
    switch (static_cast<ForwardFormat>(format)) {
    // Slack reads <...> as mentions and links, so &, < and > have to be escaped in the titles and
    // in the alert's name alike.
    case ForwardFormat::Slack:
        // &, < and > escaped: no channel mention, no link of the title's.
        QVERIFY2(shown.message.contains(QStringLiteral("&lt;!channel&gt;")), qPrintable(shown.message));
        QVERIFY(!shown.message.contains(QStringLiteral("<!channel>")));
        QVERIFY(shown.message.contains(QStringLiteral("Lamps &amp; cables")));
        break;
    // The signs in the title get a backslash, so "**big**" arrives as "\*\*big\*\*" and the
    // title's link cannot form.
    case ForwardFormat::Discord:
        QVERIFY2(shown.message.contains(QStringLiteral("\\*\\*big\\*\\* \\[deal\\]\\(https")),
                 qPrintable(shown.message));
        QVERIFY(shown.message.contains(QStringLiteral("https://items.example/2201"))); // its own links intact
        break;
    // ntfy and Gotify get plain text, so the line has to arrive unescaped; the second item's page
    // shows that both items are listed.
    default:
        QVERIFY2(shown.message.contains(expectedLine), qPrintable(shown.message));
        QVERIFY(shown.message.contains(QStringLiteral("https://items.example/2202")));
        break;
    }
    // The topic comes from the path of the address, although the JSON itself is sent to the
    // server's root.
    if (format == int(ForwardFormat::Ntfy))
        QCOMPARE(services.topics, QStringList{QStringLiteral("my-topic_1")});
}

void ForwarderTest::addressesAServiceCannotTakeAreRefused()
{
    PushServices services;
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    // No topic, and a topic ntfy does not allow.
    forwarder.post(forwardRequest(ForwardFormat::Ntfy, services.url(QStringLiteral("/")), twoItems(), pageOf), 5);
    forwarder.post(
        forwardRequest(ForwardFormat::Ntfy, services.url(QStringLiteral("/no%20spaces")), twoItems(), pageOf), 5);
    // Counted right after the two calls, with no turn of the event loop: these addresses are
    // refused before any request is sent.
    QCOMPARE(failed.count(), 2);
    QVERIFY(failed.at(0).at(1).toString().contains(QStringLiteral("names no ntfy topic")));
    // Gotify without a token: its server's own refusal is told.
    forwarder.post(forwardRequest(ForwardFormat::Gotify, services.url(QStringLiteral("/")), twoItems(), pageOf), 5);
    // This one does go out to the server, so its failure comes later and has to be waited for.
    QVERIFY(failed.wait(5000));
    QVERIFY2(failed.last().at(1).toString().contains(QStringLiteral("401")),
             qPrintable(failed.last().at(1).toString()));
    QVERIFY(services.shown.isEmpty());
}

// Posts more forwards than may run at once and samples the forwarder's own count whenever a
// request reaches the server.
void ForwarderTest::forwardsRunAFewAtATime()
{
    HttpTestServer server;
    int delivered = 0;
    Forwarder forwarder;
    connect(&forwarder, &Forwarder::delivered, this, [&delivered] { ++delivered; });
    int mostAtOnce = 0;
    server.setHandler([&](const test::RecordedRequest&) {
        mostAtOnce = std::max(mostAtOnce, forwarder.running());
        return Answer::ok("ok");
    });
    // Has to stay above Forwarder::kMaxRunning, or no forward would have to wait and the test
    // would prove nothing.
    constexpr int kForwards = 12;
    for (int i = 0; i < kForwards; ++i)
        forwarder.post(jsonRequest(server.url(QStringLiteral("/hook"))), 10);
    // Read before the event loop has run, so nothing can have finished: the limit is used up at
    // once and the rest is waiting.
    QCOMPARE(forwarder.running(), Forwarder::kMaxRunning);
    QTRY_COMPARE_WITH_TIMEOUT(delivered, kForwards, 20000);
    // Equal, not just at most: the limit was kept and was also reached.
    QCOMPARE(mostAtOnce, Forwarder::kMaxRunning);
    QCOMPARE(forwarder.running(), 0);
}

void ForwarderTest::timeLimitEndsWhatTheCommandStarted()
{
    QTemporaryDir dir;
    // The script writes its child's process id here, since the test has no other way to learn it.
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    // A child in the background, then the command waits on: the time limit
    // must end both.
    const QString script = writeScript(dir, QStringLiteral("spawn.sh"), "sleep 40 &\necho $! > \"$1\"\nsleep 40");
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    // Both paths are in double quotes, so a space in the temporary directory's name would not
    // split them into two arguments.
    forwarder.runCommand("{}", QStringLiteral("\"%1\" \"%2\"").arg(script, pidFile), 1);
    QVERIFY(failed.wait(10000));
    QVERIFY(failed.first().at(1).toString().contains(QStringLiteral("did not end within 1 s")));
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // echo ends the line with a newline, which would spoil the path under /proc.
    const QByteArray child = file.readAll().trimmed();
    QVERIFY(!child.isEmpty());
    // The child may take a moment to go after the failure is told. It cannot have ended by itself:
    // it sleeps for 40 seconds, while the waits here add up to 15.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child), 5000);
}

void ForwarderTest::postCarriesTheDocument()
{
    QHttpServer server;
    QList<QByteArray> bodies;
    QList<QByteArray> types;
    server.route(QStringLiteral("/hook"), [&](const QHttpServerRequest& request) {
        bodies << request.body();
        types << request.value("Content-Type");
        return QHttpServerResponse(QByteArrayLiteral("ok"));
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);

    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    // Built separately from the same items and compared byte for byte below, so the document must
    // hold nothing that changes from one call to the next, such as the time it was made.
    const QByteArray document = forwardDocument(twoItems(), pageOf);
    forwarder.post(forwardRequest(ForwardFormat::Json,
                                  QStringLiteral("http://127.0.0.1:%1/hook?auth=%2").arg(port).arg(kToken), twoItems(),
                                  pageOf),
                   5);
    QVERIFY(delivered.wait(5000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first(), document);
    QCOMPARE(types.first(), QByteArrayLiteral("application/json"));
    // The token was in the query of the address, so a line that logged the whole address would
    // fail here.
    for (const QString& line : std::as_const(logged()))
        QVERIFY2(!line.contains(kToken), qPrintable(line));
    // The host has to be in the log. Without this, the loop above would also pass on an empty log.
    QVERIFY(logged().join(QLatin1Char('\n')).contains(QStringLiteral("127.0.0.1")));
}

void ForwarderTest::hangingServerIsLeftAtTheTimeLimit()
{
    HttpTestServer server;
    server.enqueue(Answer::stall());
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    // The server takes the request and does not answer, so only the limit of 1 second can end it.
    forwarder.post(jsonRequest(server.url(QStringLiteral("/hook"))), 1);
    QVERIFY(failed.wait(10000));
    // The first argument tells which way the forward went: "address" for a post, "command" for a
    // program.
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("address"));
    QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("within 1 s")),
             qPrintable(failed.first().at(1).toString()));
}

// Each failure is signalled through failed, but failureToTell, the one meant for the user, comes
// at most once an hour.
void ForwarderTest::failureIsToldOncePerHour()
{
    HttpTestServer server;
    // One refusal for each of the three posts below.
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer::failure(500));
    Forwarder forwarder;
    QDateTime now = QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC);
    // The clock reads now by reference, so moving the variable moves the forwarder's time and the
    // test need not wait an hour.
    forwarder.setClock([&now] { return now; });
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    QSignalSpy told(&forwarder, &Forwarder::failureToTell);
    const QString address = server.url(QStringLiteral("/hook")) + QStringLiteral("?token=") + kToken;

    forwarder.post(jsonRequest(address), 5);
    QVERIFY(failed.wait(5000));
    QCOMPARE(told.count(), 1);
    QVERIFY2(told.first().first().toString().contains(QStringLiteral("the server answered 500")),
             qPrintable(told.first().first().toString()));
    // The text is shown to the user, so it must not give away the token in the address.
    QVERIFY(!told.first().first().toString().contains(kToken));

    now = now.addSecs(59 * 60);
    forwarder.post(jsonRequest(address), 5);
    QVERIFY(failed.wait(5000));
    QCOMPARE(told.count(), 1); // logged, not told again within the hour

    // Exactly 60 minutes after the first telling, which is enough to be told again. It also shows
    // that the failure at 59 minutes did not start the hour anew.
    now = now.addSecs(60);
    forwarder.post(jsonRequest(address), 5);
    QVERIFY(failed.wait(5000));
    QCOMPARE(told.count(), 2);
    QCOMPARE(failed.count(), 3);
    for (const QString& line : std::as_const(logged()))
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

void ForwarderTest::notAWebAddressIsRefused()
{
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    forwarder.post(jsonRequest(QStringLiteral("file:///etc/passwd")), 5);
    // Refused for its scheme before anything is sent, so the signal is there as soon as post()
    // returns.
    QCOMPARE(failed.count(), 1);
    // The refusal may be logged, but not with the path that was asked for.
    QVERIFY(!logged().join(QString()).contains(QStringLiteral("passwd")));
}

void ForwarderTest::commandReadsTheDocumentOnItsInput()
{
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received.json"));
    // cat ends only when its input does, so the forwarder has to close the pipe after writing, or
    // the command would run into the time limit.
    const QString script = writeScript(dir, QStringLiteral("take.sh"), "cat > \"$1\"");
    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    const QByteArray document = forwardDocument(twoItems(), pageOf);
    forwarder.runCommand(document, QStringLiteral("\"%1\" \"%2\"").arg(script, received), 5);
    QVERIFY(delivered.wait(5000));
    QCOMPARE(delivered.first().first().toString(), QStringLiteral("command"));
    QFile file(received);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Byte for byte what was handed over, with nothing added at the end.
    QCOMPARE(file.readAll(), document);
}

void ForwarderTest::commandArgumentsReachNoShell()
{
    QTemporaryDir dir;
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    const QString witness = dir.filePath(QStringLiteral("witness"));
    // Writes each argument on a line of its own. The first one is also the file written to, so the
    // file starts with its own path.
    const QString script = writeScript(dir, QStringLiteral("args.sh"), "printf '%s\\n' \"$@\" > \"$1\"");
    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    // Through a shell the second part would create the witness file.
    forwarder.runCommand("{}", QStringLiteral("\"%1\" \"%2\" \";touch %3\"").arg(script, argsFile, witness), 5);
    QVERIFY(delivered.wait(5000));
    // Missing means that the semicolon was not read as the end of a command.
    QVERIFY(!QFile::exists(witness));
    QFile file(argsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The other half of the proof: the part arrived whole, as one argument, and was not dropped or
    // split at its space.
    QVERIFY(file.readAll().contains(";touch " + witness.toUtf8()));
}

void ForwarderTest::endlessCommandIsKilled()
{
    QTemporaryDir dir;
    // exec puts sleep in the place of the shell, so this is a single process with no child, unlike
    // the background case above.
    const QString script = writeScript(dir, QStringLiteral("never.sh"), "exec sleep 600");
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    forwarder.runCommand("{}", script, 1);
    QVERIFY(failed.wait(10000));
    QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("did not end within 1 s")),
             qPrintable(failed.first().at(1).toString()));
    // A command ended by the time limit must not be reported as delivered as well.
    QCOMPARE(delivered.count(), 0);
}

void ForwarderTest::failingCommandIsReported()
{
    QTemporaryDir dir;
    // Reads its input to the end before it fails, so the exit code is the only thing that goes
    // wrong, not a pipe closed too early.
    const QString script = writeScript(dir, QStringLiteral("fail.sh"), "cat >/dev/null; exit 3");
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    forwarder.runCommand("{}", script, 5);
    QVERIFY(failed.wait(5000));
    // The exit status of the script, 3, has to reach the reason that is told.
    QVERIFY(failed.first().at(1).toString().contains(QStringLiteral("code 3")));

    forwarder.runCommand("{}", dir.filePath(QStringLiteral("missing-program")), 5);
    // Retries on the count where wait() would not do: a failure signalled inside runCommand()
    // itself would already be over by the time wait() began.
    QTRY_COMPARE(failed.count(), 2);
    QVERIFY(failed.last().at(1).toString().contains(QStringLiteral("could not be started")));
}

QUORVEL_TEST_MAIN(ForwarderTest)
#include "tst_forwarder.moc"

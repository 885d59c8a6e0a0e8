// The real server on 127.0.0.1, queried over real sockets: in-process with a
// fixed marketplace and clock, and once as the program a script starts.
#include "FixedMarketplace.h"
#include "ServiceServer.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"
#include "Updates.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDomDocument>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sodium.h>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Holds copies of what the tests look at, so it outlives the reply. The status stays 0 when no
// HTTP answer came, which makes any status comparison fail.
struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray location;
};

// Each call makes a manager with its own connections, so no test picks up one left open by
// another. Proxies are switched off because one set for the machine could otherwise come between
// client and server.
std::unique_ptr<QNetworkAccessManager> newClient()
{
    auto client = std::make_unique<QNetworkAccessManager>();
    client->setProxy(QNetworkProxy::NoProxy);
    return client;
}

Answer collect(QNetworkReply* reply)
{
    // A reply that has already finished won't emit the signal again, and waiting for it would use
    // up the full 20 seconds. This happens when several requests run at once and are collected in
    // turn.
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        // The wait must run the event loop, since the in-process server does its work on this same
        // thread; a blocking wait would starve it. A timeout only warns, and the caller then fails
        // on the status.
        if (!done.wait(20000))
            qWarning("no answer in time");
    }
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.location = reply->rawHeader("Location");
    reply->deleteLater();
    return a;
}

Answer get(const QUrl& url, bool followRedirects = true)
{
    // The manager owns the reply, so it has to live until collect() has copied everything out.
    const auto client = newClient();
    QNetworkRequest request(url);
    // With the manual policy a redirect comes back as it is, so a test can look at its status and
    // its Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, followRedirects
                                                                       ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                       : QNetworkRequest::ManualRedirectPolicy);
    return collect(client->get(request));
}

// Sends raw bytes and returns what comes back before the server closes or
// goes quiet.
QByteArray rawExchange(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // This blocks without running the server, which is fine for connecting: the system completes
    // the connection for a listening socket before the server accepts it.
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 3000) {
        // Runs the event loop, so that the server in this thread can read the bytes and answer.
        QTest::qWait(20);
        answer += socket.readAll();
        // Stops at the blank line after the headers. The body may still be incomplete then, so
        // callers can't rely on having all of it.
        if (answer.contains("\r\n\r\n"))
            break;
    }
    return answer + socket.readAll();
}

std::vector<Listing> listings()
{
    std::vector<Listing> all;
    // Listing 1 started last and is expected first in the search result. The titles contain markup
    // on purpose, to show whether XML and HTML escape it.
    for (int i = 1; i <= 5; ++i) {
        Listing l = makeListing(i, QStringLiteral("Wholesale Lot %1 iPod <Nano> & Co").arg(i));
        l.startMs = fixedNow() - i * kMinute;
        l.categoryId = 3;
        all.push_back(l);
    }
    return all;
}

} // namespace

class ServiceServerTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the server, which is built on a reference to it: members are destroyed in
    // reverse order, so the marketplace outlasts its user.
    std::unique_ptr<FixedMarketplace> m_market;
    std::unique_ptr<ServiceServer> m_server;
    // Grows over all tests of the class, so a test looks at the last line right after its own
    // request.
    QStringList m_log;
    QByteArray m_publicKey;
    // 21 bytes repeated 5000 times give 105000 bytes, more than one network packet can hold, so
    // the download has to arrive in several parts.
    const QByteArray m_installer = QByteArray("MZ pretend installer ").repeated(5000);

    // Usable only once initTestCase() has started the server, because the system picks the port.
    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(pathAndQuery));
    }

    // The keys are already percent-encoded. Strict mode keeps the URL parser from repairing them,
    // so a mistake in the encoding is not covered up.
    QUrl searchUrl(const QueryKeys& keys) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ebayAPI/tallyhawk/tallyhawk.php?").arg(m_server->port())
                        + QString::fromLatin1(encodeKeys(keys)),
                    QUrl::StrictMode);
    }

private slots:
    void initTestCase()
    {
        // sodium_init() returns 1 if the library was already set up and a negative number only on
        // failure, hence the comparison with 0.
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        // A fresh pair for each run. The public half is kept to check the manifest later; the
        // secret half is needed only in this function.
        crypto_sign_keypair(pk, sk);
        m_publicKey = QByteArray(reinterpret_cast<const char*>(pk), sizeof pk);
        const QByteArray secret(reinterpret_cast<const char*>(sk), sizeof sk);

        m_market = std::make_unique<FixedMarketplace>(smallTree(), listings());
        ServiceServer::EditionSettings edition{
            QStringLiteral("9.9"), QStringLiteral("Shiny"), m_installer,
            signCombined(installerManifest(QStringLiteral("9.9"), m_installer), secret)};
        // The clock always returns the same moment, so the listings keep running and their order
        // stays the same however long the tests take.
        m_server = std::make_unique<ServiceServer>(*m_market, edition, [] { return fixedNow(); });
        m_server->setLogSink([this](const QString& line) { m_log.append(line); });
        // Deadlines short enough to be seen in a test.
        GuardedTcpServer::Limits limits;
        // The rows of connectionsAreHeldNoLongerThanTheirDeadlines_data() are worked out from
        // these two numbers and have to change with them.
        limits.headerMs = 400;
        limits.idleMs = 1200;
        m_server->setConnectionLimits(limits);
        QString error;
        // Port 0 lets the system pick a free one, so parallel runs don't collide. start() returns
        // the port it got, or 0 on failure.
        QVERIFY2(m_server->start(QHostAddress::LocalHost, 0, &error) != 0, qPrintable(error));
    }

    void searchesOverARealSocket()
    {
        const Answer a = get(searchUrl(signedKeys(QStringLiteral("\"wholesale lot\" ipod -list"))));
        QCOMPARE(a.status, 200);
        QVERIFY(a.contentType.startsWith("text/xml"));
        QDomDocument doc;
        QVERIFY(doc.setContent(a.body));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.lastChildElement().text(), QStringLiteral("5"));
        // SearchResult has one element in between, and the items are the children of that.
        const QDomElement first =
            root.firstChildElement(QStringLiteral("SearchResult")).firstChild().firstChildElement();
        QCOMPARE(first.firstChildElement(QStringLiteral("Title")).text(),
                 QStringLiteral("Wholesale Lot 1 iPod <Nano> & Co"));

        // The addresses in the answer lead back to this server.
        const QString gallery = first.firstChildElement(QStringLiteral("GalleryURL")).text();
        QCOMPARE(gallery, url(QStringLiteral("/img/1.jpg")).toString());
        QVERIFY(gallery.mid(7).size() <= 75);
        const Answer picture = get(QUrl(gallery));
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
        QImage image;
        QVERIFY(image.loadFromData(picture.body, "JPEG"));
        QVERIFY(image.width() > 16);

        const Answer page = get(QUrl(first.firstChildElement(QStringLiteral("ViewItemURLForNaturalSearch")).text()));
        QCOMPARE(page.status, 200);
        // The title has to be escaped again for HTML; the next check makes sure that the raw tag
        // is not there as well.
        QVERIFY(page.body.contains("Wholesale Lot 1 iPod &lt;Nano&gt; &amp; Co"));
        QVERIFY(!page.body.contains("<Nano>"));

        QVERIFY(!m_log.isEmpty());
        // The item page was the latest request, so its line is the last one in the log.
        QVERIFY(m_log.last().contains(QStringLiteral(" GET /itm/1 200 ")));
    }

    void logsTheRequestLineVerbatim()
    {
        // Percent signs of the query are the request's own text, never
        // markers of the line's layout.
        const QString target = QStringLiteral("/itm/1?q=a%3Db%251%25");
        // Sequences such as %3 and %25 look like the place markers of QString::arg, so a log line
        // built by filling in the target too early would garble it. Tolerant mode leaves these
        // valid escapes as they are.
        const Answer a = get(QUrl(url(QString()).toString() + target, QUrl::TolerantMode));
        QCOMPARE(a.status, 200);
        QVERIFY(!m_log.isEmpty());
        const QStringList fields = m_log.last().split(QLatin1Char(' '));
        // A log line has six fields with one blank between them, so no field may contain a blank
        // itself. The last is the size of the body in bytes.
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields.at(2), QStringLiteral("GET"));
        QCOMPARE(fields.at(3), target);
        QCOMPARE(fields.at(4), QStringLiteral("200"));
        QCOMPARE(fields.at(5), QString::number(a.body.size()));
    }

    void refusesAnAlteredRequest()
    {
        QueryKeys keys = signedKeys(QStringLiteral("ipod"));
        keys[QStringLiteral("securityKey")] = QStringLiteral("999");
        const Answer a = get(searchUrl(keys));
        // A refused search is still HTTP 200; the client learns of the refusal only from the
        // Errors element in the body.
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains("<Errors>"));
        QVERIFY(a.body.contains("<ErrorCode>11</ErrorCode>"));
    }

    void acceptsBase64SignsSentUnencoded()
    {
        // The text "ipod>?" encodes to "aXBvZD4/", "ab>" to "YWI+": sent raw.
        for (const QString& keywords : {QStringLiteral("ipod>?"), QStringLiteral("ipod ab>")}) {
            const QueryKeys keys = signedKeys(keywords);
            // Page size and security key are written out here and must be the ones signedKeys()
            // has signed, otherwise the answer would be a signature error.
            QString raw =
                QStringLiteral(
                    "/ebayAPI/tallyhawk/tallyhawk.php?query=%1&maxEntries=100&securityHash=%2&securityKey=123456")
                    .arg(keys.value(QStringLiteral("query")), keys.value(QStringLiteral("securityHash")));
            const Answer a = get(QUrl(url(QString()).toString() + raw, QUrl::TolerantMode));
            QCOMPARE(a.status, 200);
            QVERIFY2(!a.body.contains("<Errors>"), a.body.constData());
        }
    }

    void servesThePages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("contains");
        QTest::newRow("update check") << "/updates.php?ABB=321" << 200 << QByteArray("text/plain")
                                      << QByteArray("Version: 9.9\r\nNotes: Shiny");
        QTest::newRow("tutorial") << "/tutorial/" << 200 << QByteArray("text/html") << QByteArray("<h1>");
        QTest::newRow("recommended links")
            << "/program_recommended_links.php" << 200 << QByteArray("text/html") << QByteArray("<a href=");
        QTest::newRow("share") << "/share/" << 200 << QByteArray("text/html") << QByteArray("<h1>");
        QTest::newRow("donate") << "/donate/" << 200 << QByteArray("text/html") << QByteArray("<h1>");
        // A ZIP archive stores the names of its entries uncompressed, so the file name can be
        // found in the raw bytes.
        QTest::newRow("category feed") << "/mbin/cats.zip" << 200 << QByteArray("application/zip")
                                       << QByteArray("cats.xml");
        QTest::newRow("png picture") << "/img/3.png" << 200 << QByteArray("image/png") << QByteArray("PNG");
        QTest::newRow("unknown item") << "/itm/424242" << 404 << QByteArray("text/html") << QByteArray("not found");
        QTest::newRow("item id not a number")
            << "/itm/abc" << 404 << QByteArray("text/html") << QByteArray("not found");
        // The encoded slashes must not lead out of the picture names: the request is answered like
        // any unknown path.
        QTest::newRow("picture name not ours")
            << "/img/..%2F..%2Fetc.jpg" << 404 << QByteArray("text/html") << QByteArray("Not found");
        // The page repeats the requested path, so it must be escaped there or the script tag would
        // become part of the page.
        QTest::newRow("unknown path") << "/wp-admin/<script>" << 404 << QByteArray("text/html")
                                      << QByteArray("&lt;script&gt;");
    }

    void servesThePages()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, contains);
        const Answer a = get(url(path));
        QCOMPARE(a.status, status);
        QVERIFY2(a.contentType.startsWith(type), a.contentType.constData());
        QVERIFY2(a.body.contains(contains), a.body.left(300).constData());
    }

    void recordsErrorReports()
    {
        const qsizetype before = m_server->errorReports().size();
        const Answer a = get(url(QStringLiteral("/register/error.php?t=QUJDREVGR0hJSktM&c=11")));
        QCOMPARE(a.status, 200);
        // Compared with the count taken before, because the server keeps its reports from one
        // request to the next.
        QCOMPARE(m_server->errorReports().size(), before + 1);
        QCOMPARE(m_server->errorReports().last().installation, QStringLiteral("QUJDREVGR0hJSktM"));
        QCOMPARE(m_server->errorReports().last().code, QStringLiteral("11"));
    }

    void servesAnInstallerWithItsSignedManifest_data()
    {
        QTest::addColumn<QString>("installer");
        QTest::newRow("Windows name") << "/download/QuorvelAlert.exe";
        QTest::newRow("Linux name") << "/download/QuorvelAlert.run";
    }

    void servesAnInstallerWithItsSignedManifest()
    {
        QFETCH(QString, installer);
        const Answer body = get(url(installer + QStringLiteral("?ABB=77")));
        // The manifest lies next to the installer under the same name with a suffix, and like the
        // installer it accepts a query.
        const Answer manifest = get(url(installer + QStringLiteral(".manifest?ABB=77")));
        QCOMPARE(body.status, 200);
        QCOMPARE(body.body, m_installer);
        QCOMPARE(manifest.status, 200);
        // Also guards the subtraction below: a body shorter than a signature would give a negative
        // length.
        QVERIFY(manifest.body.size() > crypto_sign_BYTES);
        QByteArray lines(manifest.body.size() - crypto_sign_BYTES, '\0');
        unsigned long long length = 0;
        // A combined message is the signature followed by the text. The call checks both against
        // the public key and writes the bare text into the buffer; 0 means that the signature
        // fits.
        QCOMPARE(crypto_sign_open(reinterpret_cast<unsigned char*>(lines.data()), &length,
                                  reinterpret_cast<const unsigned char*>(manifest.body.constData()),
                                  quint64(manifest.body.size()),
                                  reinterpret_cast<const unsigned char*>(m_publicKey.constData())),
                 0);
        // The signature covers these exact bytes, so the order of the lines, the single blanks and
        // the final line feed all matter. Here the size line reads "size 105000".
        QCOMPARE(lines, "quorvel-alert-installer 1\nversion 9.9\nsize " + QByteArray::number(m_installer.size())
                            + "\nsha256 " + QCryptographicHash::hash(m_installer, QCryptographicHash::Sha256).toHex()
                            + "\n");
        // There is no separate signature file; the signature travels only inside the manifest.
        QCOMPARE(get(url(installer + QStringLiteral(".sig"))).status, 404);
    }

    void noInstallerMeansNotFound()
    {
        FixedMarketplace market(smallTree(), {});
        // Installer and manifest are left empty, which must switch off both download addresses
        // instead of serving empty files.
        ServiceServer bare(market, {QStringLiteral("1.4.0"), QStringLiteral("n"), {}, {}}, [] { return fixedNow(); });
        QString error;
        const quint16 port = bare.start(QHostAddress::LocalHost, 0, &error);
        QVERIFY2(port, qPrintable(error));
        for (const char* path : {"/download/QuorvelAlert.exe", "/download/QuorvelAlert.exe.manifest"})
            QCOMPARE(get(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)))).status, 404);
    }

    void affiliateLinksRedirectToTheItemPage()
    {
        const QString link = QStringLiteral(
            "/rover/1/711-53200-19255-0/1?type=2&campid=5336224516&toolid=10001&customid=&ext=4&item=4");
        // Not followed, to see the redirect itself. The same link is followed below and must end
        // at the page of item 4, the number in its item parameter.
        const Answer redirect = get(url(link), false);
        QCOMPARE(redirect.status, 302);
        QCOMPARE(redirect.location, url(QStringLiteral("/itm/4")).toEncoded());
        const Answer page = get(url(link));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("Item number 4"));
        // Without an item number there is nothing to lead to, so the answer is 404 and not a
        // redirect.
        QCOMPARE(get(url(QStringLiteral("/rover/1/x?item=")), false).status, 404);
    }

    void refusesOtherMethods()
    {
        const auto client = newClient();
        // The path is one that a GET request is served from, so the 405 can only be due to the
        // method.
        const Answer a = collect(client->post(QNetworkRequest(url(QStringLiteral("/updates.php"))), QByteArray("x")));
        QCOMPARE(a.status, 405);
    }

    void survivesHostileRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("mustNotAnswer");
        // The length is given because the data begin with a NUL byte, where the constructor would
        // otherwise stop.
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13 garbage\r\n\r\n", 16) << QByteArray("200 OK");
        QTest::newRow("endless path") << "GET /" + QByteArray(200 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                      << QByteArray("200 OK");
        // The body really is as long as the header announces. The server must not take it in and
        // then answer as if it were an ordinary update check.
        QTest::newRow("large body") << "GET /updates.php HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n"
                                           + QByteArray(2000000, 'b')
                                    << QByteArray("Version:");
        // A redirect is built for this request, and the text of its Host header must not turn up
        // anywhere in the answer.
        QTest::newRow("hostile host header")
            << QByteArray("GET /rover/1/x?item=5 HTTP/1.1\r\nHost: evil\"><x\r\n\r\n") << QByteArray("evil");
    }

    void survivesHostileRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, mustNotAnswer);
        const QByteArray answer = rawExchange(m_server->port(), request);
        // A refusal and plain silence both pass; what counts is that the given text is missing and
        // that the next client is still served.
        QVERIFY2(!answer.contains(mustNotAnswer), answer.left(200).constData());
        // And the server still answers the next client.
        QCOMPARE(get(url(QStringLiteral("/updates.php"))).status, 200);
    }

    // A client that never finishes its request, or forgets its connection,
    // does not keep it; one that asks to close has it closed.
    void connectionsAreHeldNoLongerThanTheirDeadlines_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces"); // sent 150 ms apart
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("closedWithinMs");
        const QByteArray request = "GET /updates.php HTTP/1.1\r\nHost: x\r\n\r\n";
        QTest::newRow("nothing sent") << QList<QByteArray>{} << 0 << 1000;
        // Nine pieces at 150 ms each take 1350 ms, well over the header deadline of 400 ms, and
        // never make up a whole request, so no answer may come.
        QTest::newRow("half a request, a byte at a time")
            << QList<QByteArray>{"GET /upd", "a", "t", "e", "s", ".", "p", "h", "p"} << 0 << 1000;
        // After its answer the connection may idle for 1200 ms; the bound of 2000 ms leaves room
        // for a slow machine.
        QTest::newRow("an answer, then nothing") << QList<QByteArray>{request} << 1 << 2000;
        // The bound of 300 ms lies far below the idle deadline, so a connection that merely ran
        // out of time would fail this row.
        QTest::newRow("asks to close") << QList<QByteArray>{"GET /updates.php HTTP/1.1\r\nHost: x\r\nConnection: "
                                                            "close\r\n\r\n"}
                                       << 1 << 300;
        // Three requests share one connection and each must get its answer; the last one asks for
        // the close, which has to come before the idle deadline would.
        QTest::newRow("two requests in time")
            << QList<QByteArray>{request, request, "GET /updates.php HTTP/1.1\r\nConnection: close\r\n\r\n"} << 3
            << 800;
    }

    void connectionsAreHeldNoLongerThanTheirDeadlines()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, answers);
        QFETCH(int, closedWithinMs);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        QByteArray received;
        for (const QByteArray& piece : pieces) {
            socket.write(piece);
            QTest::qWait(150);
            received += socket.readAll();
        }
        // Starts after the wait that follows the last piece, so the measured time is up to 150 ms
        // shorter than the connection's real idle time.
        QElapsedTimer sinceLast;
        sinceLast.start();
        // The server runs on this thread's event loop too.
        while (socket.state() == QAbstractSocket::ConnectedState && !sinceLast.hasExpired(5000)) {
            QTest::qWait(20);
            received += socket.readAll();
        }
        QVERIFY2(socket.state() != QAbstractSocket::ConnectedState, "the connection is still open");
        QVERIFY2(sinceLast.elapsed() < closedWithinMs, qPrintable(QString::number(sinceLast.elapsed())));
        // Each answer begins with one status line, so counting these gives the number of answers
        // in the collected stream. The cast is there because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(int(received.count("HTTP/1.1 200")), answers);
    }

    void tellsItsHealthAndMetrics()
    {
        // Makes the success counter at least 1 even if this test is run on its own.
        const Answer search = get(searchUrl(signedKeys(QStringLiteral("\"wholesale lot\" ipod -list"))));
        QCOMPARE(search.status, 200);
        const Answer health = get(url(QStringLiteral("/healthz")));
        QCOMPARE(health.status, 200);
        QCOMPARE(health.body.trimmed(), QByteArray(R"({"status":"ok"})"));
        const Answer metrics = get(url(QStringLiteral("/metrics")));
        QCOMPARE(metrics.status, 200);
        QVERIFY(metrics.contentType.startsWith("text/plain; version=0.0.4"));
        QVERIFY2(metrics.body.contains("# TYPE quorvel_searches_total counter\n"), metrics.body.constData());
        // The leading line feed ties the match to the start of a line, away from the comment
        // lines. Only a first digit other than 0 is asked for, since earlier tests add to the
        // counter as well.
        QVERIFY2(QRegularExpression(QStringLiteral("\nquorvel_searches_total\\{outcome=\"success\"\\} [1-9]"))
                     .match(QString::fromUtf8(metrics.body))
                     .hasMatch(),
                 metrics.body.constData());
    }

    void servesManyChecksAtOnce()
    {
        // The managers own their replies, so they are kept here until all replies have been
        // collected.
        std::vector<std::unique_ptr<QNetworkAccessManager>> clients;
        QList<QNetworkReply*> replies;
        for (int c = 0; c < 8; ++c) {
            clients.push_back(newClient());
            for (int r = 0; r < 6; ++r) {
                // Each request gets its own security key, from 0 up to 7 * 100 + 5 = 705, so the
                // 48 signatures all differ.
                const QueryKeys keys = signedKeys(QStringLiteral("\"wholesale lot\" ipod -list"),
                                                  QString::number(c * 100 + r));
                replies.append(clients.back()->get(QNetworkRequest(searchUrl(keys))));
            }
        }
        for (QNetworkReply* reply : std::as_const(replies)) {
            const Answer a = collect(reply);
            QCOMPARE(a.status, 200);
            QVERIFY(a.body.contains("<TotalItems>5</TotalItems>"));
        }
    }

    void runsAsTheProgramAScriptStarts()
    {
        QTemporaryDir dir;
        const QString ready = dir.filePath(QStringLiteral("port"));
        QProcess service;
        // The program picks a free port itself and writes it to the ready file, which is how a
        // script learns where to connect. The path of the executable comes in as a macro from the
        // build.
        service.start(QStringLiteral(QUORVEL_SERVICE_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"), ready,
                       QStringLiteral("--categories"), QStringLiteral("100"), QStringLiteral("--rate"),
                       QStringLiteral("0.5"), QStringLiteral("--version"), QStringLiteral("7.7"),
                       QStringLiteral("--notes"), QStringLiteral("Faster")});
        QVERIFY(service.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 30000);
        QFile portFile(ready);
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        // toInt() gives 0 for anything that is not a number, which the next check catches.
        const int port = portFile.readAll().trimmed().toInt();
        QVERIFY(port > 0);

        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const Answer update = get(QUrl(base + QStringLiteral("/updates.php?ABB=5")));
        QCOMPARE(update.body, QByteArray("Version: 7.7\r\nNotes: Faster"));
        const QueryKeys keys = signedKeys(QStringLiteral("\"wholesale lot\" -list"));
        const Answer search = get(
            QUrl(base + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?") + QString::fromLatin1(encodeKeys(keys))));
        QCOMPARE(search.status, 200);
        QVERIFY(search.body.contains("<Item>"));

        service.terminate();
        // Only after the program has ended is its output complete, so the log is read after this
        // wait.
        QVERIFY(service.waitForFinished(10000));
        const QByteArray out = service.readAllStandardOutput();
        QVERIFY2(out.contains("GET /updates.php?ABB=5 200"), out.constData());
    }

    void programRefusesBadOptions()
    {
        QProcess service;
        // Port numbers end at 65535. The program has to stop with an error that names the option
        // and not go on with some other port.
        service.start(QStringLiteral(QUORVEL_SERVICE_EXE), {QStringLiteral("--port"), QStringLiteral("70000")});
        QVERIFY(service.waitForFinished(10000));
        QVERIFY(service.exitCode() != 0);
        QVERIFY(service.readAllStandardError().contains("--port"));
    }

    void programRefusesToSignAVersionThatIsNone()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("installer.key"));
        QString error;
        // Key and installer are both in order, so the version is the only thing left for the
        // program to object to.
        QVERIFY2(writeNewKeyPair(key, &error), qPrintable(error));
        const QString installer = dir.filePath(QStringLiteral("installer.run"));
        QFile file(installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        // Closing writes the buffered bytes to disk before the other process opens the file.
        file.close();
        QProcess service;
        service.start(QStringLiteral(QUORVEL_SERVICE_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--version"),
                       QStringLiteral("1.5 beta"), QStringLiteral("--installer"), installer,
                       QStringLiteral("--signing-key"), key});
        QVERIFY(service.waitForFinished(10000));
        QVERIFY(service.exitCode() != 0);
        QVERIFY(service.readAllStandardError().contains("1.5 beta"));
    }

    void programMakesAKeyPair()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("installer.key"));
        QProcess service;
        service.start(QStringLiteral(QUORVEL_SERVICE_EXE), {QStringLiteral("--make-key"), key});
        QVERIFY(service.waitForFinished(10000));
        QCOMPARE(service.exitCode(), 0);
        const QByteArray printed = service.readAllStandardOutput().trimmed();
        QFile pub(key + QStringLiteral(".pub"));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        // The program prints the public key in hexadecimal, while the .pub file next to the secret
        // key holds the raw bytes.
        QCOMPARE(printed, pub.readAll().toHex());
        QString error;
        // The new file must also be readable by the function that loads a key for signing, so both
        // sides have to agree on its format.
        QVERIFY2(loadSigningKey(key, &error), qPrintable(error));
    }
};

QUORVEL_TEST_MAIN(ServiceServerTest)
#include "tst_service_server.moc"

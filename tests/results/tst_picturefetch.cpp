/*
 * Runs PictureFetch against small local servers and checks how a fetch ends and how soon. One
 * server picks its answer by path; the other keeps sending and counts bytes and open connections.
 * The helper fetch() runs the event loop until a signal arrives, so client and servers take turns
 * on one thread, and packs the result into an Outcome for the tests to compare. The limits are set
 * far shorter or smaller than the servers' answers would need, so the fetch has to end by itself.
 */
#include "EndlessHttpServer.h"
#include "TempHome.h"
#include "results/PictureFetch.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace quorvel;

namespace {

// A picture server on 127.0.0.1 that answers each path in its own way.
class PictureServer : public QObject
{
public:
    PictureServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Empties the queue at each signal; nextPendingConnection() returns null when nothing
            // waits, which ends the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The eight bytes of the PNG signature and 3000 bytes of filler, 3008 in all. The test
    // compares bytes and decodes nothing, so no real image is needed.
    static QByteArray picture() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x42'); }

private:
    void answer(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so bytes are gathered until the blank line that ends its
        // head. The buffer is shared by the server's sockets, so requests must come one after
        // another, as they do when answers() waits for each fetch.
        m_head += socket->readAll();
        if (!m_head.contains("\r\n\r\n"))
            return;
        // The second word of "GET /drip HTTP/1.1" is the path. A path without a branch below gets
        // no answer.
        const QByteArray path = m_head.split(' ').value(1);
        m_head.clear();
        if (path == "/pic.png") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                          + QByteArray::number(picture().size()) + "\r\n\r\n" + picture());
        } else if (path == "/untyped") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
        } else if (path == "/missing") {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        } else if (path == "/huge") {
            // Only two bytes follow the huge announced length, so the refusal has to come from the
            // header and not from counting data.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 999999999\r\n\r\nxx");
        } else if (path == "/to-file") {
            // Leads from http to a local file; the test expects a failure, not the file's content.
            socket->write("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
        } else if (path == "/drip") {
            // One byte every 100 ms: never silent long, never done.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100000\r\n\r\n");
            // A child of the socket, so it is deleted with the socket and cannot write to one that
            // is gone.
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(100);
        } else if (path == "/silent") {
            // Sends 2 of the 100 announced bytes and leaves the connection open, so only the
            // client's own time limit can end this.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100\r\n\r\nxx");
        }
    }

    QTcpServer m_server;
    QByteArray m_head;
};

// The result of one fetch: bytes and type are filled on success, why on failure. ms stays -1 if no
// signal came in time.
struct Outcome
{
    bool fetched = false;
    QByteArray bytes;
    QByteArray type;
    QString why;
    qint64 ms = -1;
};

Outcome fetch(QNetworkAccessManager& network, const QUrl& address, const PictureLimits& limits)
{
    Outcome outcome;
    // The spies are attached after construction, so this relies on PictureFetch reporting later,
    // from the event loop, and not within its constructor.
    PictureFetch fetch(network, address, limits);
    QSignalSpy fetched(&fetch, &PictureFetch::fetched);
    QSignalSpy failed(&fetch, &PictureFetch::failed);
    QElapsedTimer clock;
    clock.start();
    if (!QTest::qWaitFor([&] { return !fetched.isEmpty() || !failed.isEmpty(); }, 20000))
        return outcome;
    // Taken before the extra wait for a second report, so those 50 ms do not count against a row's
    // limit.
    outcome.ms = clock.elapsed();
    // Exactly one report.
    QTest::qWait(50);
    if (fetched.size() + failed.size() != 1)
        return outcome;
    outcome.fetched = !fetched.isEmpty();
    if (outcome.fetched) {
        outcome.bytes = fetched.first().at(0).toByteArray();
        outcome.type = fetched.first().at(1).toByteArray();
    } else {
        outcome.why = failed.first().at(0).toString();
    }
    return outcome;
}

} // namespace

class TestPictureFetch : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void endlessPictureIsCutAtItsCap();
    void abortedWhenDestroyed();

private:
    PictureServer m_server;
    QNetworkAccessManager m_network;
};

void TestPictureFetch::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("why"); // part of the failure's reason
    QTest::addColumn<int>("mostMs");
    QTest::newRow("a picture") << QStringLiteral("/pic.png") << true << QByteArray("image/png") << QString() << 5000;
    QTest::newRow("no type") << QStringLiteral("/untyped") << true << QByteArray("application/octet-stream")
                             << QString() << 5000;
    QTest::newRow("missing") << QStringLiteral("/missing") << false << QByteArray() << QString() << 5000;
    QTest::newRow("announced too large") << QStringLiteral("/huge") << false << QByteArray()
                                         << QStringLiteral("Announced") << 5000;
    QTest::newRow("redirected to a file") << QStringLiteral("/to-file") << false << QByteArray() << QString() << 5000;
    // The deadline (1 s) ends it, though a byte comes every 100 ms.
    QTest::newRow("dripping") << QStringLiteral("/drip") << false << QByteArray() << QStringLiteral("within 1000 ms")
                              << 4000;
    // Silence (500 ms) ends it before the deadline.
    QTest::newRow("silent") << QStringLiteral("/silent") << false << QByteArray() << QString() << 900;
}

void TestPictureFetch::answers()
{
    QFETCH(QString, path);
    QFETCH(bool, fetched);
    QFETCH(QByteArray, type);
    QFETCH(QString, why);
    QFETCH(int, mostMs);
    PictureLimits limits;
    limits.deadlineMs = 1000;
    limits.silenceMs = 500;
    const Outcome outcome = fetch(m_network, m_server.url(path), limits);
    // Checked ahead of the upper bound, which the -1 of a fetch that never reported would satisfy.
    QVERIFY2(outcome.ms >= 0, "no single report");
    QCOMPARE(outcome.fetched, fetched);
    // The silent row allows 900 ms, between the 500 ms of silence and the 1000 ms deadline, so a
    // fetch ended by the deadline would fail it.
    QVERIFY2(outcome.ms <= mostMs, qPrintable(QString::number(outcome.ms)));
    if (fetched) {
        QCOMPARE(outcome.type, type);
        if (path == QLatin1String("/pic.png"))
            QCOMPARE(outcome.bytes, PictureServer::picture());
    } else {
        // contains() is true for an empty text, so rows that give no reason ask only that the
        // fetch failed.
        QVERIFY2(outcome.why.contains(why), qPrintable(outcome.why));
    }
}

void TestPictureFetch::endlessPictureIsCutAtItsCap()
{
    test::EndlessHttpServer endless({});
    PictureLimits limits;
    // 256 * 1024 is 262144, the number looked for in the failure text below.
    limits.maxBytes = 256 * 1024;
    const Outcome outcome = fetch(m_network, QUrl(endless.url(QStringLiteral("/img/same.jpg"))), limits);
    QVERIFY2(outcome.ms >= 0, "no single report");
    QVERIFY(!outcome.fetched);
    QVERIFY2(outcome.why.contains(QStringLiteral("larger than 262144")), qPrintable(outcome.why));
    // What the server got rid of: the cap and what the sockets' buffers hold.
    QTRY_COMPARE(endless.openConnections(), 0);
    // Read once the connection has closed, when the count no longer grows. The bound is 64 times
    // the cap, wide enough not to hang on the size of socket buffers.
    QVERIFY2(endless.bytesSent() < 16 * 1024 * 1024, qPrintable(QString::number(endless.bytesSent())));
}

void TestPictureFetch::abortedWhenDestroyed()
{
    test::EndlessHttpServer endless({});
    {
        PictureFetch fetch(m_network, QUrl(endless.url(QStringLiteral("/a.jpg"))), PictureLimits());
        // Waits for data to flow, so that leaving the block destroys the fetch in the middle of a
        // transfer.
        QTRY_VERIFY(endless.bytesSent() > 0);
    }
    // The network manager lives on in the test object, so it must be the fetch's destruction that
    // closes the connection.
    QTRY_COMPARE(endless.openConnections(), 0);
}

QUORVEL_TEST_MAIN(TestPictureFetch)
#include "tst_picturefetch.moc"

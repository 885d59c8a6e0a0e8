#include "HttpTestServer.h"
#include "TempHome.h"
#include "base/Logging.h"
#include "notices/ForwardDocument.h"
#include "notices/Forwarder.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::Answer;
using quorvel::test::HttpTestServer;

namespace {

// Everything the program logs while a test runs.
QStringList& logged()
{
    static QStringList lines;
    return lines;
}

void recordLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logged() << text;
}

const QString kToken = QStringLiteral("tk_s3cr3t_9f8e");

NewItems twoItems()
{
    FoundItem auction;
    auction.itemId = QStringLiteral("2201");
    auction.title = QStringLiteral("Lot of 40 \"brass\" lamps");
    auction.price = QStringLiteral("12.50");
    auction.currency = QStringLiteral("USD");
    auction.localEndTime = QStringLiteral("01/02/2031 10:00:00");
    auction.picture = QStringLiteral("pics.example/2201.jpg");
    FoundItem fixed = auction;
    fixed.itemId = QStringLiteral("2202");
    fixed.title = QStringLiteral("Cables, 100 pieces");
    fixed.price = QStringLiteral("30.00");
    fixed.buyItNowPrice = QStringLiteral("25.00");
    fixed.picture.clear();
    return NewItems{QStringLiteral("Lamps & cables"), 7, 2, {auction, fixed}};
}

QString pageOf(const QString& id)
{
    return QStringLiteral("https://items.example/") + id;
}

// A script that does what `body` says, run directly (no shell string).
QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class ForwarderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { logged().clear(); }
    void documentNamesEveryField();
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
    qInstallMessageHandler(recordLog);
}

void ForwarderTest::documentNamesEveryField()
{
    const QJsonObject document = QJsonDocument::fromJson(forwardDocument(twoItems(), pageOf)).object();
    QCOMPARE(document.value(QStringLiteral("alert")).toString(), QStringLiteral("Lamps & cables"));
    QCOMPARE(document.value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray items = document.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    const QJsonObject first = items.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toString(), QStringLiteral("2201"));
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("Lot of 40 \"brass\" lamps"));
    QCOMPARE(first.value(QStringLiteral("price")).toString(), QStringLiteral("12.50"));
    QCOMPARE(first.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
    QCOMPARE(first.value(QStringLiteral("endTime")).toString(), QStringLiteral("01/02/2031 10:00:00"));
    QCOMPARE(first.value(QStringLiteral("page")).toString(), QStringLiteral("https://items.example/2201"));
    QCOMPARE(first.value(QStringLiteral("picture")).toString(), QStringLiteral("http://pics.example/2201.jpg"));
    // A fixed-price item is forwarded at its Buy It Now price; no picture, no address.
    const QJsonObject second = items.at(1).toObject();
    QCOMPARE(second.value(QStringLiteral("price")).toString(), QStringLiteral("25.00"));
    QCOMPARE(second.value(QStringLiteral("picture")).toString(), QString());
    // Push and chat services read these.
    QVERIFY(document.value(QStringLiteral("message")).toString().contains(QStringLiteral("2 new item(s)")));
    QCOMPARE(document.value(QStringLiteral("text")), document.value(QStringLiteral("message")));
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
    const QByteArray document = forwardDocument(twoItems(), pageOf);
    forwarder.sendToAddress(document, QStringLiteral("http://127.0.0.1:%1/hook?auth=%2").arg(port).arg(kToken), 5);
    QVERIFY(delivered.wait(5000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first(), document);
    QCOMPARE(types.first(), QByteArrayLiteral("application/json"));
    for (const QString& line : std::as_const(logged()))
        QVERIFY2(!line.contains(kToken), qPrintable(line));
    QVERIFY(logged().join(QLatin1Char('\n')).contains(QStringLiteral("127.0.0.1")));
}

void ForwarderTest::hangingServerIsLeftAtTheTimeLimit()
{
    HttpTestServer server;
    server.enqueue(Answer::stall());
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    forwarder.sendToAddress("{}", server.url(QStringLiteral("/hook")), 1);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("address"));
    QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("within 1 s")),
             qPrintable(failed.first().at(1).toString()));
}

void ForwarderTest::failureIsToldOncePerHour()
{
    HttpTestServer server;
    for (int i = 0; i < 3; ++i)
        server.enqueue(Answer::failure(500));
    Forwarder forwarder;
    QDateTime now = QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC);
    forwarder.setClock([&now] { return now; });
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    QSignalSpy told(&forwarder, &Forwarder::failureToTell);
    const QString address = server.url(QStringLiteral("/hook")) + QStringLiteral("?token=") + kToken;

    forwarder.sendToAddress("{}", address, 5);
    QVERIFY(failed.wait(5000));
    QCOMPARE(told.count(), 1);
    QVERIFY2(told.first().first().toString().contains(QStringLiteral("the server answered 500")),
             qPrintable(told.first().first().toString()));
    QVERIFY(!told.first().first().toString().contains(kToken));

    now = now.addSecs(59 * 60);
    forwarder.sendToAddress("{}", address, 5);
    QVERIFY(failed.wait(5000));
    QCOMPARE(told.count(), 1); // logged, not told again within the hour

    now = now.addSecs(60);
    forwarder.sendToAddress("{}", address, 5);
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
    forwarder.sendToAddress("{}", QStringLiteral("file:///etc/passwd"), 5);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!logged().join(QString()).contains(QStringLiteral("passwd")));
}

void ForwarderTest::commandReadsTheDocumentOnItsInput()
{
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received.json"));
    const QString script = writeScript(dir, QStringLiteral("take.sh"), "cat > \"$1\"");
    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    const QByteArray document = forwardDocument(twoItems(), pageOf);
    forwarder.runCommand(document, QStringLiteral("\"%1\" \"%2\"").arg(script, received), 5);
    QVERIFY(delivered.wait(5000));
    QCOMPARE(delivered.first().first().toString(), QStringLiteral("command"));
    QFile file(received);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), document);
}

void ForwarderTest::commandArgumentsReachNoShell()
{
    QTemporaryDir dir;
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    const QString witness = dir.filePath(QStringLiteral("witness"));
    const QString script = writeScript(dir, QStringLiteral("args.sh"), "printf '%s\\n' \"$@\" > \"$1\"");
    Forwarder forwarder;
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    // Through a shell the second part would create the witness file.
    forwarder.runCommand("{}", QStringLiteral("\"%1\" \"%2\" \";touch %3\"").arg(script, argsFile, witness), 5);
    QVERIFY(delivered.wait(5000));
    QVERIFY(!QFile::exists(witness));
    QFile file(argsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(";touch " + witness.toUtf8()));
}

void ForwarderTest::endlessCommandIsKilled()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, QStringLiteral("never.sh"), "exec sleep 600");
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    QSignalSpy delivered(&forwarder, &Forwarder::delivered);
    forwarder.runCommand("{}", script, 1);
    QVERIFY(failed.wait(10000));
    QVERIFY2(failed.first().at(1).toString().contains(QStringLiteral("did not end within 1 s")),
             qPrintable(failed.first().at(1).toString()));
    QCOMPARE(delivered.count(), 0);
}

void ForwarderTest::failingCommandIsReported()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, QStringLiteral("fail.sh"), "cat >/dev/null; exit 3");
    Forwarder forwarder;
    QSignalSpy failed(&forwarder, &Forwarder::failed);
    forwarder.runCommand("{}", script, 5);
    QVERIFY(failed.wait(5000));
    QVERIFY(failed.first().at(1).toString().contains(QStringLiteral("code 3")));

    forwarder.runCommand("{}", dir.filePath(QStringLiteral("missing-program")), 5);
    QTRY_COMPARE(failed.count(), 2);
    QVERIFY(failed.last().at(1).toString().contains(QStringLiteral("could not be started")));
}

QUORVEL_TEST_MAIN(ForwarderTest)
#include "tst_forwarder.moc"

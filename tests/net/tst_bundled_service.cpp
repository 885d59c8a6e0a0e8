/*
 * Tests which host counts as the bundled service's own, then runs BundledService against a free
 * port, an occupied port and a program path that does not exist. Those runs share one order of
 * calls: build the object, attach a spy to settled, call startIfNothingAnswers, then wait for the
 * signal, whose first argument says whether a service was started. freePort supplies a port where
 * nothing listens, and answersAt shows over HTTP whether the real service is up or gone.
 */
#include "TempHome.h"
#include "net/BundledService.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Binding to port 0 lets the kernel choose an unused port. The probe closes on return, which
// leaves the number free for the service to bind. If listen fails, serverPort gives 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// An HTTP answer, not only a connection: the kernel accepts connections as
// soon as the service listens, before it has written its first log line.
bool answersAt(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray head;
    // Stops after nine bytes, enough for the prefix tested below, or when nothing more arrives
    // within 5 s or the peer closes. An empty head then counts as no answer.
    while (head.size() < 9 && socket.waitForReadyRead(5000))
        head += socket.read(9 - head.size());
    return head.startsWith("HTTP/1.");
}

} // namespace

class TestBundledService : public QObject
{
    Q_OBJECT

private slots:
    void startedOnlyForTheBuiltInLocalHost_data();
    void startedOnlyForTheBuiltInLocalHost();
    void startsWhenNothingAnswersAndStopsWithTheProgram();
    void leavesARunningServiceAlone();
    void missingProgramStartsNothing();
};

// Two conditions must hold together: the host equals the built-in one, and it is a loopback name
// or address. Port 9000 against 8765 breaks the first although both are loopback; the remote and
// LAN rows match their built-in host but break the second.
void TestBundledService::startedOnlyForTheBuiltInLocalHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<bool>("bundled");
    QTest::newRow("built-in loopback") << "127.0.0.1:8765"
                                       << "127.0.0.1:8765" << true;
    QTest::newRow("built-in localhost") << "localhost:8765"
                                        << "localhost:8765" << true;
    QTest::newRow("built-in IPv6 loopback") << "[::1]:8765"
                                            << "[::1]:8765" << true;
    QTest::newRow("built-in without port") << "127.0.0.1"
                                           << "127.0.0.1" << true;
    QTest::newRow("user's other port") << "127.0.0.1:9000"
                                       << "127.0.0.1:8765" << false;
    QTest::newRow("user's other host") << "search.example.com"
                                       << "127.0.0.1:8765" << false;
    QTest::newRow("built-in remote host") << "search.example.com"
                                          << "search.example.com" << false;
    QTest::newRow("built-in LAN address") << "192.168.1.5:8765"
                                          << "192.168.1.5:8765" << false;
}

void TestBundledService::startedOnlyForTheBuiltInLocalHost()
{
    QFETCH(QString, host);
    QFETCH(QString, builtIn);
    QFETCH(bool, bundled);
    QCOMPARE(isBundledServiceHost(host, builtIn), bundled);
}

// The real service: started on the host's port when nothing is there, it
// answers; gone when its owner is.
void TestBundledService::startsWhenNothingAnswersAndStopsWithTheProgram()
{
    const quint16 port = freePort();
    QVERIFY(port > 0);
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("service.log"));
    // Declared outside the block so that the process can still be looked up after its owner is
    // destroyed.
    qint64 pid = 0;
    {
        BundledService service(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral(QUORVEL_SERVICE_EXE), log);
        QSignalSpy settled(&service, &BundledService::settled);
        service.startIfNothingAnswers();
        // wait() counts emissions made while it runs, so settled has to come from the event loop,
        // after startIfNothingAnswers has returned.
        QVERIFY(settled.wait(10000));
        QCOMPARE(settled.first().first().toBool(), true);
        QVERIFY(service.running());
        pid = service.processId();
        // Building its marketplace takes a moment on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(answersAt(port), 60000);
        QVERIFY(QFile(log).size() > 0);
    }
    // Without a real pid the next check would pass for nothing, since /proc has no entry 0. An
    // ended child keeps its entry until its parent reaps it, so the destructor must wait for the
    // process as well as stop it.
    QVERIFY(pid > 0);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    QVERIFY(!answersAt(port));
}

// The listener here accepts connections but sends no byte, so an open connection alone must be
// enough for the service to stand back and report false.
void TestBundledService::leavesARunningServiceAlone()
{
    QTcpServer running;
    QVERIFY(running.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir logs;
    BundledService service(QStringLiteral("127.0.0.1:%1").arg(running.serverPort()),
                           QStringLiteral(QUORVEL_SERVICE_EXE), logs.filePath(QStringLiteral("service.log")));
    QSignalSpy settled(&service, &BundledService::settled);
    service.startIfNothingAnswers();
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.first().first().toBool(), false);
    QVERIFY(!service.running());
}

// The port is free, so the start is really attempted, and the path lies in a fresh directory, so
// no program can be there. The failure must still end in settled(false); otherwise a caller would
// wait for ever.
void TestBundledService::missingProgramStartsNothing()
{
    QTemporaryDir logs;
    BundledService service(QStringLiteral("127.0.0.1:%1").arg(freePort()),
                           logs.filePath(QStringLiteral("nothing-here")), logs.filePath(QStringLiteral("service.log")));
    QSignalSpy settled(&service, &BundledService::settled);
    service.startIfNothingAnswers();
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.first().first().toBool(), false);
    QVERIFY(!service.running());
}

QUORVEL_TEST_MAIN(TestBundledService)
#include "tst_bundled_service.moc"

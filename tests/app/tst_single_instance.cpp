#include "TempHome.h"
#include "app/SingleInstance.h"
#include "platform/LocalSocketName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace quorvel;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartReachesTheFirst_data();
    void laterStartReachesTheFirst();
    void leftoverSocketIsTakenOver();
    void foldersApartRunApart();
    void strangerIsCutOff();
    void crowdOfPeersIsBounded_data();
    void crowdOfPeersIsBounded();
    void socketBesideTheLockWhenItFits_data();
    void socketBesideTheLockWhenItFits();
};

void TestSingleInstance::laterStartReachesTheFirst_data()
{
    QTest::addColumn<bool>("bringToFront");
    QTest::addColumn<int>("frontRequests");
    QTest::newRow("plain start: window to the front") << true << 1;
    QTest::newRow("-minimize: nothing") << false << 0;
}

// Two copies on one data folder: the second finds the first and tells it.
void TestSingleInstance::laterStartReachesTheFirst()
{
    QFETCH(bool, bringToFront);
    QFETCH(int, frontRequests);
    QTemporaryDir data;
    SingleInstance first(data.path() + QLatin1Char('/'));
    QCOMPARE(first.claim(true), SingleInstance::Role::First);
    QVERIFY(!first.listeningName().isEmpty());
    QSignalSpy front(&first, &SingleInstance::frontRequested);

    SingleInstance later(data.path() + QLatin1Char('/'));
    QCOMPARE(later.claim(bringToFront), SingleInstance::Role::Later);
    QVERIFY(later.listeningName().isEmpty());

    // A third start asks for the window: the first copy still answers, and
    // by the time its request is in, the second's (if any) is in too.
    SingleInstance third(data.path() + QLatin1Char('/'));
    QCOMPARE(third.claim(true), SingleInstance::Role::Later);
    // Waiting for one request more than expected shows that the third start's has arrived: 2 > 1
    // for a plain second start, 1 > 0 for a minimized one. The exact count below then catches a
    // request too many.
    QTRY_VERIFY(front.size() > frontRequests);
    QCoreApplication::processEvents();
    QCOMPARE(front.size(), frontRequests + 1);
}

// A copy that crashed leaves its socket file; nobody answers there, so the
// next start becomes the first instead of ending.
void TestSingleInstance::leftoverSocketIsTakenOver()
{
    QTemporaryDir data;
    const QString folder = data.path() + QLatin1Char('/');
    QFile leftover(instanceSocketName(folder));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance start(folder);
    QCOMPARE(start.claim(true), SingleInstance::Role::First);
    QCOMPARE(start.listeningName(), instanceSocketName(folder));
    SingleInstance later(folder);
    QCOMPARE(later.claim(true), SingleInstance::Role::Later);
}

// Both objects are alive together, so the second would come out as Later if the role did not
// depend on the folder.
void TestSingleInstance::foldersApartRunApart()
{
    QTemporaryDir one;
    QTemporaryDir two;
    SingleInstance first(one.path() + QLatin1Char('/'));
    SingleInstance second(two.path() + QLatin1Char('/'));
    QCOMPARE(first.claim(true), SingleInstance::Role::First);
    QCOMPARE(second.claim(true), SingleInstance::Role::First);
}

// Whatever connects and sends more than a start's word is cut off unheard,
// and the copy goes on answering.
void TestSingleInstance::strangerIsCutOff()
{
    QTemporaryDir data;
    const QString folder = data.path() + QLatin1Char('/');
    SingleInstance first(folder);
    QCOMPARE(first.claim(true), SingleInstance::Role::First);
    QSignalSpy front(&first, &SingleInstance::frontRequested);

    QLocalSocket stranger;
    stranger.connectToServer(first.listeningName());
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write(QByteArray(64 * 1024, 'x'));
    stranger.flush();
    // The test does not close this socket, so the disconnect comes from the other end. Requests
    // are counted after it, once the first copy has dealt with the connection.
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(front.size(), 0);

    SingleInstance later(folder);
    QCOMPARE(later.claim(true), SingleInstance::Role::Later);
    QTRY_COMPARE(front.size(), 1);
}

namespace {

// Descriptors this process holds open now.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

void TestSingleInstance::crowdOfPeersIsBounded_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("silent peers") << QByteArray();
    QTest::newRow("peers that stop half-way through the word") << QByteArrayLiteral("fro");
    QTest::newRow("peers that never end the line") << QByteArrayLiteral("front");
}

// Peers that connect and then hold on, many more than a start ever makes:
// the copy keeps only a few at a time and drops each soon, so it never runs
// short of descriptors, and a later start is still answered at once.
void TestSingleInstance::crowdOfPeersIsBounded()
{
    QFETCH(QByteArray, said);
    constexpr int kCrowd = 300;
    QTemporaryDir data;
    const QString folder = data.path() + QLatin1Char('/');
    SingleInstance first(folder);
    QCOMPARE(first.claim(true), SingleInstance::Role::First);
    QSignalSpy front(&first, &SingleInstance::frontRequested);
    const int before = openDescriptors();

    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(first.listeningName());
        QVERIFY(peer->waitForConnected(5000));
        if (!said.isEmpty()) {
            peer->write(said);
            peer->flush();
        }
        crowd.push_back(std::move(peer));
        QCoreApplication::processEvents();
    }
    QTest::qWait(200);
    // The crowd's own ends, and a few of the copy's.
    const int held = openDescriptors() - before - kCrowd;
    QVERIFY2(held <= 16, qPrintable(QStringLiteral("the copy holds %1 peers").arg(held)));

    QElapsedTimer answered;
    answered.start();
    SingleInstance later(folder);
    QCOMPARE(later.claim(true), SingleInstance::Role::Later);
    QTRY_COMPARE(front.size(), 1);
    QVERIFY(answered.elapsed() < 5000);

    // And the peers still held are dropped before long.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(crowd.cbegin(), crowd.cend(),
                    [](const auto& peer) { return peer->state() == QLocalSocket::UnconnectedState; }),
        10000);
    QCOMPARE(front.size(), 1);
}

void TestSingleInstance::socketBesideTheLockWhenItFits_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("beside");
    // The length counts the d's in the folder name. With 10 the whole path is 16 + 15 = 31
    // characters; with 120 the folder alone takes 126, so the name has to move to the runtime
    // folder.
    QTest::newRow("short data folder") << 10 << true;
    QTest::newRow("data folder too long for a socket") << 120 << false;
}

void TestSingleInstance::socketBesideTheLockWhenItFits()
{
    QFETCH(int, nameLength);
    QFETCH(bool, beside);
    const QString folder = QStringLiteral("/tmp/") + QString(nameLength, QLatin1Char('d')) + QLatin1Char('/');
    const QString runtime = QStringLiteral("/run/user/1000");
    const QString name = instanceSocketName(folder, runtime);
    if (beside) {
        QCOMPARE(name, folder + QStringLiteral("instance.socket"));
    } else {
        QVERIFY2(name.startsWith(runtime + QLatin1Char('/')), qPrintable(name));
        QVERIFY(name.toLocal8Bit().size() < 104);
        QCOMPARE(instanceSocketName(folder, runtime), name);
        QVERIFY(instanceSocketName(folder + QStringLiteral("x/"), runtime) != name);
    }
}

QUORVEL_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

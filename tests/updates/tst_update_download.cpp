// The installer download on its own thread against servers inside the test:
// progress texts, the signed manifest that binds version, size and content
// and never fails open, bounded reads of hostile answers, time-out,
// redirects, abort and the proxy.
#include "EndlessServer.h"
#include "HttpTestServer.h"
#include "TempHome.h"
#include "TestInstaller.h"
#include "base/ProgramVersion.h"
#include "net/ProxySettings.h"
#include "updates/DownloadReporter.h"
#include "updates/InstallerHandOver.h"
#include "updates/UpdateDownload.h"
#include "updates/UpdateRules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <utility>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Loopback socket buffers and Qt's own hold a few MB that a server can write
// whatever the client does; a read that is not held back runs into GBs.
constexpr qint64 kSocketSlack = 16LL * 1024 * 1024;

// The version that manifest() signs; it has to be newer than the running one, or the download
// would refuse it.
const QString kOffered = QStringLiteral("1.5.0");

// Records what a download reports so that a test can compare it afterwards. It is a QObject as
// well because launch() takes one next to the reporter interface, and the same object fills both
// places.
class RecordingReporter : public QObject, public DownloadReporter
{
public:
    QStringList sizes;
    QStringList percents;
    QStringList failures;
    // Counted instead of flagged, so that a download reporting its end twice is noticed.
    int finishes = 0;
    bool succeeded = false;

    // The texts are kept in order of arrival: tests look at the first and last entries as well as
    // at the whole list.
    void showDownloadProgress(const QString& sizeText, const QString& percentText) override
    {
        sizes << sizeText;
        percents << percentText;
    }
    void showDownloadFailed(const QString& status) override { failures << status; }
    void finishDownload(bool ok) override
    {
        ++finishes;
        succeeded = ok;
    }
};

// The manifest lies beside the installer under the same name with .manifest added.
QString manifestPath()
{
    return installerServerPath() + QStringLiteral(".manifest");
}

// Answers the installer without announcing its size (HTTP/1.0, ended by
// closing the connection) and the manifest with it.
class UnannouncedSizeServer : public QObject
{
public:
    // Takes both bodies by value and keeps them, so the test's own copies may change or go away
    // while the server is in use.
    UnannouncedSizeServer(QByteArray installer, QByteArray manifest)
        : m_installer(std::move(installer)), m_manifest(std::move(manifest))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request head may arrive in pieces, so it is collected per socket until its
                    // blank line. m_answered makes sure that data arriving later does not bring a
                    // second answer on the same connection.
                    m_heads[socket] += socket->readAll();
                    if (!m_heads[socket].contains("\r\n\r\n") || m_answered.contains(socket))
                        return;
                    m_answered << socket;
                    // The manifest is sent with its length; the installer is not, and the close of
                    // the connection is the one sign of its end.
                    if (m_heads[socket].contains(".manifest"))
                        socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(m_manifest.size())
                                      + "\r\n\r\n" + m_manifest);
                    else
                        socket->write("HTTP/1.0 200 OK\r\n\r\n" + m_installer);
                    // The queued bytes are still sent before the connection closes, so the
                    // installer arrives complete.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
    QByteArray m_installer;
    QByteArray m_manifest;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QSet<QTcpSocket*> m_answered;
};

} // namespace

// Each test sets up a server, starts a download with launch() and waits until the reporter hears
// of its end. Failing cases then go through expectNothingBehind(). Changes to m_publicKey,
// m_maxBytes and m_rateFloor must be made before launch(), which reads them into the settings.
class TestUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedInstallerIsStartedAfterTheMarker();
    void failsClosed_data();
    void failsClosed();
    void withoutAKeyNothingIsAsked();
    void endlessAnswersAreCutAtTheirCap_data();
    void endlessAnswersAreCutAtTheirCap();
    void abortEndsAStreamingDownload();
    void unannouncedSizeShowsNothingToTheEnd();
    void stalledTransferEndsByTimeOut();
    void drippingTransferEndsAtItsRateFloor_data();
    void drippingTransferEndsAtItsRateFloor();
    void redirectToAnotherHostIsFollowed();
    void redirectAwayFromHttpIsRefused();
    void abortEndsTheDownload();
    void proxyCarriesBothRequests();

private:
    UpdateDownload* launch(const QString& url, std::chrono::milliseconds readTimeout = 30000ms);
    // The floor of the program's own settings unless a test sets one.
    std::optional<std::pair<std::chrono::milliseconds, qint64>> m_rateFloor;
    // Keeps the event loop turning until the download reports its end. It returns true for a
    // failed download too, so callers still have to check how it ended.
    bool waitForFinish(int ms = 30000)
    {
        return QTest::qWaitFor([&] { return m_reporter->finishes > 0; }, ms);
    }
    void expectNothingBehind(const QString& status = kStatusDownloadFailed);
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Signed anew from the current members on each call. Handlers use a copy made beforehand,
    // which spares them from signing 1.5 MB again for a request.
    QByteArray manifest() const { return signedManifest(m_secret, kOffered, m_installer); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingReporter> m_reporter;
    QByteArray m_secret;
    QByteArray m_publicKey;
    QByteArray m_installer;
    // 0 leaves the program's own limit in force.
    qint64 m_maxBytes = 0;
};

void TestUpdateDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_reporter = std::make_unique<RecordingReporter>();
    m_maxBytes = 0;
    m_rateFloor.reset();
    m_secret = devSecretKey();
    // Without the key every signature would fail, and the refusal tests would seem to pass for the
    // wrong reason; stopping here names the real cause.
    QVERIFY(!m_secret.isEmpty());
    // Set again for each test, since one of them clears it to run without a key.
    m_publicKey = publicKeyOf(m_secret);
    // The recorded file lies in the test's own folder, so an installer left over from an earlier
    // test cannot be taken for this one.
    m_installer = installerScript(path(QStringLiteral("ran")), 1500000);
}

void TestUpdateDownload::cleanup()
{
    // The proxy applies beyond one test; left set, it would send the next test to a proxy that is
    // gone.
    setCurrentProxy({});
    // Let the finished download delete itself before its reporter goes.
    QTest::qWait(50);
}

// Starts a download into the test's folder with the members' settings. The reporter is handed over
// by reference and must therefore live until the download has finished with it, which is what the
// pause in cleanup() is for.
UpdateDownload* TestUpdateDownload::launch(const QString& url, std::chrono::milliseconds readTimeout)
{
    DownloadSettings settings;
    settings.dataFolder = m_dir->path() + QLatin1Char('/');
    settings.publicKey = m_publicKey;
    settings.readTimeout = readTimeout;
    // The grace time and the rate are set together, as a floor without its matching grace would
    // make the timing of a test depend on the program's defaults.
    if (m_rateFloor) {
        settings.grace = m_rateFloor->first;
        settings.minBytesPerSecond = m_rateFloor->second;
    }
    if (m_maxBytes > 0)
        settings.maxInstallerBytes = m_maxBytes;
    return UpdateDownload::launch(url, path(installerFileName()), settings, *m_reporter, m_reporter.get());
}

// The common end of a refused download: one report of failure, no file, no marker and nothing
// started. A failed check in here returns from this helper alone, so the calling test goes on to
// its next line.
void TestUpdateDownload::expectNothingBehind(const QString& status)
{
    QCOMPARE(m_reporter->finishes, 1);
    QCOMPARE(m_reporter->failures, QStringList{status});
    QVERIFY(!m_reporter->succeeded);
    QVERIFY2(!QFile::exists(path(installerFileName())), "the unverified installer must be deleted");
    QVERIFY(!QFile::exists(updateMarkerPath(m_dir->path() + QLatin1Char('/'))));
    // An installer started by mistake runs in its own process and needs a moment to leave its
    // file; without the pause the check could come too early and pass.
    QTest::qWait(300);
    QVERIFY2(!QFile::exists(path(QStringLiteral("ran"))), "nothing may be started");
}

// The good case from request to running installer. The query has to stay at the end when the
// manifest's address is made: QuorvelAlert.run?ABB=12 becomes QuorvelAlert.run.manifest?ABB=12.
void TestUpdateDownload::signedInstallerIsStartedAfterTheMarker()
{
    HttpTestServer server;
    const QByteArray servedManifest = manifest();
    server.setHandler([&](const RecordedRequest& request) {
        // path() leaves the query out, so the handler matches although the address carries
        // ?ABB=12.
        if (request.path() == installerServerPath())
            return Answer::ok(m_installer);
        if (request.path() == manifestPath())
            return Answer::ok(servedManifest);
        return Answer::failure(404);
    });
    launch(server.url(installerServerPath() + QStringLiteral("?ABB=12")));
    QVERIFY(waitForFinish());
    QCOMPARE(m_reporter->failures, QStringList());
    QVERIFY(m_reporter->succeeded);
    // The end is reported once the installer has been started, which may be before the script has
    // written its file.
    QVERIFY2(waitForFile(path(QStringLiteral("ran"))), "the installer did not run");

    QFile marker(updateMarkerPath(m_dir->path() + QLatin1Char('/')));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("\r\n"));
    // For a file of one's own, Qt reports the user's rights in addition to the owner's. With the
    // user bits masked out, exactly read, write and execute for the owner must be left, so group
    // and others have no access.
    QCOMPARE(QFile::permissions(path(installerFileName()))
                 & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The first report already shows the full size with 0%, before a noticeable part has arrived.
    QCOMPARE(m_reporter->sizes.first(), sizeLabelText(1500000, QLocale()));
    QCOMPARE(m_reporter->percents.first(), QStringLiteral("0%"));
    QCOMPARE(m_reporter->percents.last(), QStringLiteral("100%"));
    // 1500000 / 1048576 is 1.4305, shown as 1.43. The decimal sign depends on the locale, so the
    // expected text is formatted the same way.
    QVERIFY(m_reporter->sizes.contains(QLocale().toString(1.43, 'f', 2) + QStringLiteral(" Mb")));
    QCOMPARE(server.requests().size(), 2);
    // The manifest first: nothing is downloaded that could not be checked.
    QCOMPARE(server.requests().at(0).target, QByteArray("/download/QuorvelAlert.run.manifest?ABB=12"));
    QCOMPARE(server.requests().at(1).target, QByteArray("/download/QuorvelAlert.run?ABB=12"));
}

// The status separates two kinds of failure: "unverified" when something arrived but did not hold
// up against the key or the manifest, and "download failed" when a needed answer did not arrive
// properly.
void TestUpdateDownload::failsClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("status");
    const QString unverified = kStatusUnverified;
    const QString failed = kStatusDownloadFailed;
    // The size still agrees with the manifest, so it is the content that gives this one away.
    QTest::newRow("installer changed by one byte") << "tampered" << unverified;
    QTest::newRow("installer one byte longer") << "longer" << unverified;
    QTest::newRow("installer one byte shorter") << "shorter" << unverified;
    // The signature is genuine and matches the installer. The version must be compared too, or an
    // old release could be put in the place of a new one.
    QTest::newRow("older version, once signed") << "older" << unverified;
    QTest::newRow("the running version again") << "same" << unverified;
    // A further ".0" does not make a version newer: 2.1.0 counts the same as 2.1.
    QTest::newRow("the running version with a zero more") << "same longer" << unverified;
    QTest::newRow("manifest signed with another key") << "wrong key" << unverified;
    QTest::newRow("manifest changed after signing") << "manifest changed" << unverified;
    // A valid signature is not enough by itself; the signed text must also be a complete manifest.
    QTest::newRow("signed text that is no manifest") << "garbled" << unverified;
    // The first 64 bytes of a combined signature are the signature without the data. It was made
    // with the right key, yet it names neither version nor size.
    QTest::newRow("bare signature of the installer") << "bare signature" << unverified;
    // The manifest and the installer agree with each other here; the limit alone is the reason for
    // the refusal.
    QTest::newRow("installer larger than allowed") << "too large" << unverified;
    QTest::newRow("no manifest on the server") << "missing" << failed;
    // The body is a properly signed manifest, but it comes with status 500 and must not be used.
    QTest::newRow("manifest on a failure page") << "error page" << failed;
    QTest::newRow("no installer on the server") << "no installer" << failed;
}

void TestUpdateDownload::failsClosed()
{
    QFETCH(QString, how);
    QFETCH(QString, status);
    HttpTestServer server;
    QByteArray served = m_installer;
    QByteArray servedManifest = manifest();
    int manifestStatus = 200;
    // Each branch spoils one thing and leaves the rest valid, so the refusal has a single cause.
    // Changing one bit keeps the size, while the longer and shorter installers miss the signed
    // size by one byte. The edited manifest keeps its length, so only its signature can fail. An
    // allowed size of 1499999 is one byte too small for 1500000.
    if (how == QStringLiteral("tampered"))
        served[20] = char(served[20] ^ 0x20);
    else if (how == QStringLiteral("longer"))
        served += '#';
    else if (how == QStringLiteral("shorter"))
        served.chop(1);
    else if (how == QStringLiteral("older"))
        servedManifest = signedManifest(m_secret, QStringLiteral("1.3.9"), m_installer);
    else if (how == QStringLiteral("same"))
        servedManifest = signedManifest(m_secret, kProgramVersion, m_installer);
    else if (how == QStringLiteral("same longer"))
        servedManifest = signedManifest(m_secret, kProgramVersion + QStringLiteral(".0"), m_installer);
    else if (how == QStringLiteral("wrong key"))
        servedManifest = signedManifest(newSecretKey(), kOffered, m_installer);
    else if (how == QStringLiteral("manifest changed"))
        servedManifest.replace("version 1.5.0", "version 9.5.0");
    else if (how == QStringLiteral("garbled"))
        servedManifest = signCombined(m_secret, "version 1.5.0\nsize 1500000\n");
    else if (how == QStringLiteral("bare signature"))
        servedManifest = signCombined(m_secret, m_installer).left(64);
    else if (how == QStringLiteral("too large"))
        m_maxBytes = served.size() - 1;
    else if (how == QStringLiteral("missing"))
        servedManifest.clear();
    else if (how == QStringLiteral("error page"))
        manifestStatus = 500;
    else if (how == QStringLiteral("no installer"))
        served.clear();
    // An empty body stands for a file the server does not have and is answered with 404, which is
    // how the "missing" and "no installer" rows get their effect.
    server.setHandler([&](const RecordedRequest& request) {
        if (request.path() == installerServerPath() && !served.isEmpty())
            return Answer::ok(served);
        if (request.path() == manifestPath() && !servedManifest.isEmpty())
            return Answer{Answer::Kind::Reply, manifestStatus, servedManifest, {}};
        return Answer::failure(404);
    });
    launch(server.url(installerServerPath() + QStringLiteral("?ABB=3")));
    QVERIFY(waitForFinish());
    expectNothingBehind(status);
}

void TestUpdateDownload::withoutAKeyNothingIsAsked()
{
    HttpTestServer server;
    // The server would answer anything it is asked, so an empty request list at the end means that
    // the download really did not ask.
    server.setHandler([&](const RecordedRequest&) { return Answer::ok(m_installer); });
    // Has to come before launch(), which copies the key into the settings.
    m_publicKey.clear();
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish());
    expectNothingBehind(kStatusNoUpdateKey);
    QVERIFY(server.requests().isEmpty());
}

// Each row names the most that may be read from the endless body. The sender's count can run ahead
// of that by what the buffers hold, so the test adds the socket slack.
void TestUpdateDownload::endlessAnswersAreCutAtTheirCap_data()
{
    QTest::addColumn<QString>("served"); // which request gets the endless answer
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("cap"); // the most of the endless body that may be read
    QTest::addColumn<QString>("outcome");

    // Equals the size of the installer that the test's manifest names. The first row's bound is
    // thus 2097152 + 16777216 = 18874368 bytes.
    constexpr qint64 kManifestSize = 2 * 1024 * 1024;
    QTest::newRow("installer past its manifest's size")
        << "installer" << 200 << qint64(0) << kManifestSize << QString(kStatusUnverified);
    // The announced size alone is reason to give up, so none of the body needs to be read and the
    // cap is 0.
    QTest::newRow("installer announcing 10 GB")
        << "installer" << 200 << qint64(10'000'000'000) << qint64(0) << QString(kStatusDownloadFailed);
    // The body of a failure page is limited separately, because the size in the manifest says
    // nothing about it.
    QTest::newRow("installer's failure page")
        << "installer" << 503 << qint64(0) << kFailedBodyCap << QString(kStatusDownloadFailed);
    // The manifest comes before a known size exists, so it has a fixed cap of its own.
    QTest::newRow("endless manifest") << "manifest" << 200 << qint64(0) << kSignedManifestCap
                                      << QString(kStatusDownloadFailed);
    QTest::newRow("manifest's failure page")
        << "manifest" << 503 << qint64(0) << kFailedBodyCap << QString(kStatusDownloadFailed);
}

void TestUpdateDownload::endlessAnswersAreCutAtTheirCap()
{
    QFETCH(QString, served);
    QFETCH(int, status);
    QFETCH(qint64, announced);
    QFETCH(qint64, cap);
    QFETCH(QString, outcome);
    EndlessServer server(status, announced);
    // In the manifest rows no fixed answer is set, so the download's first request already meets
    // the endless body.
    if (served == QStringLiteral("installer")) {
        // A manifest naming a 2 MB installer: the endless body must stop there.
        QByteArray named(2 * 1024 * 1024, 'x');
        server.answerFixed(QStringLiteral(".manifest"), signedManifest(m_secret, kOffered, named));
    }
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish(20000));
    // The count is taken at the sender, since the download itself would not show that it went on
    // reading and threw the data away.
    QVERIFY2(server.endlessBytesSent() <= cap + kSocketSlack,
             qPrintable(QStringLiteral("%1 bytes sent").arg(server.endlessBytesSent())));
    expectNothingBehind(outcome);
}

void TestUpdateDownload::abortEndsAStreamingDownload()
{
    EndlessServer server(200);
    // The manifest names 400 MB so that the transfer does not reach its size limit before the stop
    // is requested.
    server.answerFixed(QStringLiteral(".manifest"),
                       signedManifest(m_secret, kOffered, QByteArray(400 * 1024 * 1024, 'x')));
    UpdateDownload* download = launch(server.url(installerServerPath()));
    // Several MB must have gone out first, so that the stop meets a transfer in full flow and not
    // one that is still connecting.
    QVERIFY(QTest::qWaitFor([&] { return server.endlessBytesSent() > 4 * 1024 * 1024; }, 10000));
    download->channel().requestStop();
    // Three seconds is far below the 30 s read time-out, so an end within that time comes from the
    // stop request.
    QVERIFY(waitForFinish(3000));
    // What is already in the buffers may still be counted after the end, hence the slack; a
    // transfer that kept running would pass it.
    const qint64 sentAtEnd = server.endlessBytesSent();
    QTest::qWait(300);
    QVERIFY2(server.endlessBytesSent() - sentAtEnd <= kSocketSlack, "the transfer went on after the end");
    expectNothingBehind();
}

// Without an announced size there is nothing to work out a percentage from, so the reports stay at
// zero until the end. The installer is still checked against its manifest and started.
void TestUpdateDownload::unannouncedSizeShowsNothingToTheEnd()
{
    UnannouncedSizeServer server(m_installer, manifest());
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    // The loops below would pass on empty lists, so at least one report is required first.
    QVERIFY(!m_reporter->sizes.isEmpty());
    const QString zero = sizeLabelText(0, QLocale());
    for (const QString& size : std::as_const(m_reporter->sizes))
        QCOMPARE(size, zero);
    for (const QString& percent : std::as_const(m_reporter->percents))
        QCOMPARE(percent, QStringLiteral("0%"));
    QVERIFY(waitForFile(path(QStringLiteral("ran"))));
}

void TestUpdateDownload::stalledTransferEndsByTimeOut()
{
    HttpTestServer server;
    // The stall is queued for the first request, which is the one for the manifest.
    server.enqueue(Answer::stall());
    QElapsedTimer clock;
    clock.start();
    // With 300 ms of allowed silence the download must give up long before the default of 30 s.
    // The 8 s bound leaves room for a slow machine.
    launch(server.url(installerServerPath()), 300ms);
    QVERIFY(waitForFinish(10000));
    QVERIFY(clock.elapsed() < 8000);
    expectNothingBehind();
}

// The three dripping rows send 10 bytes a second, and each piece starts the wait for silence anew.
// They must fail on their rate.
void TestUpdateDownload::drippingTransferEndsAtItsRateFloor_data()
{
    QTest::addColumn<QString>("dripped");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("started");
    // A byte every 100 ms never trips the 30 s silence time-out.
    QTest::newRow("a dripping manifest") << "manifest" << 100 << 1 << false;
    QTest::newRow("a dripping installer") << "installer" << 100 << 1 << false;
    // A chunked answer carries no Content-Length, so the rate has to be judged without an
    // announced size.
    QTest::newRow("a dripping installer, chunked") << "installer chunked" << 100 << 1 << false;
    // 1.3 MB a second against a floor of 256 KB a second.
    QTest::newRow("an installer slow but steady") << "installer" << 50 << 64 * 1024 << true;
}

// Only a silence time-out held a dripping server until the user gave up:
// each request now has a deadline by its rate floor.
void TestUpdateDownload::drippingTransferEndsAtItsRateFloor()
{
    QFETCH(QString, dripped);
    QFETCH(int, intervalMs);
    QFETCH(int, step);
    QFETCH(bool, started);
    // Sets half a second of grace and 262144 bytes a second, so the rows are decided quickly. In
    // the steady row 1500000 bytes in steps of 65536 take 23 steps of 50 ms, over a second. That
    // is longer than the grace, so the row passes by its rate.
    m_rateFloor = std::make_pair(500ms, qint64(256 * 1024));
    HttpTestServer server;
    const QByteArray servedManifest = manifest();
    // The row's text selects the behaviour: its beginning names the request that drips, its ending
    // whether the answer is chunked.
    const bool chunked = dripped.endsWith(QLatin1String("chunked"));
    server.setHandler([&](const RecordedRequest& request) {
        if (request.path() == installerServerPath())
            return dripped.startsWith(QLatin1String("installer")) ? Answer::drip(m_installer, intervalMs, chunked, step)
                                                                  : Answer::ok(m_installer);
        if (request.path() == manifestPath())
            return dripped == QLatin1String("manifest") ? Answer::drip(servedManifest, intervalMs, chunked, step)
                                                        : Answer::ok(servedManifest);
        return Answer::failure(404);
    });
    QElapsedTimer clock;
    clock.start();
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish(20000));
    if (started) {
        QVERIFY(m_reporter->succeeded);
        QVERIFY(waitForFile(path(QStringLiteral("ran"))));
        return;
    }
    // At exactly the floor rate the whole installer would take 1500000 / 262144, about 5.7 s.
    // Ending within 5 s shows that a transfer is cut when it falls behind, not once the time for
    // its full size is used up.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    expectNothingBehind();
}

// The installer may come from another host because the signed manifest, fetched from the first
// one, decides whether it is accepted.
void TestUpdateDownload::redirectToAnotherHostIsFollowed()
{
    HttpTestServer edition;
    HttpTestServer mirror;
    const QByteArray servedManifest = manifest();
    edition.setHandler([&](const RecordedRequest& request) {
        if (request.path() == installerServerPath())
            return Answer::redirect(mirror.url(QStringLiteral("/files/installer")).toUtf8());
        if (request.path() == manifestPath())
            return Answer::ok(servedManifest);
        return Answer::failure(404);
    });
    mirror.setHandler([&](const RecordedRequest&) { return Answer::ok(m_installer); });
    launch(edition.url(installerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    // The mirror sees the installer's request alone; the manifest was answered by the first
    // server.
    QCOMPARE(mirror.requests().size(), 1);
    QVERIFY(waitForFile(path(QStringLiteral("ran"))));
}

void TestUpdateDownload::redirectAwayFromHttpIsRefused()
{
    HttpTestServer server;
    // The redirect answers the first request. Following it would read a local file in place of the
    // server's answer, so it has to end as a failed download.
    server.enqueue(Answer::redirect("file:///etc/hostname"));
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish());
    expectNothingBehind();
}

void TestUpdateDownload::abortEndsTheDownload()
{
    HttpTestServer server;
    server.enqueue(Answer::stall());
    UpdateDownload* download = launch(server.url(installerServerPath()));
    // Waits until the request has reached the server, so that the stop interrupts a transfer that
    // is waiting for its answer and not one that has yet to begin.
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    QElapsedTimer clock;
    clock.start();
    download->channel().requestStop();
    QVERIFY(waitForFinish(5000));
    // The default read time-out is 30 s, so an end within 3 s can only come from the stop request.
    QVERIFY(clock.elapsed() < 3000);
    expectNothingBehind();
}

void TestUpdateDownload::proxyCarriesBothRequests()
{
    HttpTestServer server;
    TestProxy proxy;
    const QByteArray servedManifest = manifest();
    server.setHandler([&](const RecordedRequest& request) {
        // Anything other than the manifest gets the installer, so a wrong path would not show
        // here; the number of relayed targets is what this test is about.
        return request.path().endsWith(QStringLiteral(".manifest")) ? Answer::ok(servedManifest)
                                                                    : Answer::ok(m_installer);
    });
    // The proxy must be set before the launch so that the manifest's request goes through it as
    // well.
    setCurrentProxy({true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())});
    launch(server.url(installerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    // Both requests must appear at the proxy. The server alone could not tell, since it would
    // answer a direct request in the same way.
    QCOMPARE(proxy.relayedTargets().size(), 2);
    QVERIFY(waitForFile(path(QStringLiteral("ran"))));
}

QUORVEL_TEST_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"

// The installer download on its own thread against servers inside the test:
// progress texts, the signature check that never fails open, time-out,
// redirects, abort and the proxy.
#include "HttpTestServer.h"
#include "TempHome.h"
#include "TestInstaller.h"
#include "net/ProxySettings.h"
#include "updates/InstallerHandOver.h"
#include "updates/UpdateRules.h"
#include "updates/UpdateDownload.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

class RecordingReporter : public QObject, public DownloadReporter
{
public:
    QStringList sizes;
    QStringList percents;
    int failures = 0;
    int finishes = 0;
    bool succeeded = false;

    void ShowDownloadProgress(const QString& sizeText, const QString& percentText) override
    {
        sizes << sizeText;
        percents << percentText;
    }
    void ShowDownloadFailed() override { ++failures; }
    void FinishDownload(UpdateDownload*, bool ok) override
    {
        ++finishes;
        succeeded = ok;
    }
};

// Answers the installer without announcing its size (HTTP/1.0, ended by
// closing the connection) and the signature with it.
class UnannouncedSizeServer : public QObject
{
public:
    UnannouncedSizeServer(QByteArray installer, QByteArray signature)
        : m_installer(std::move(installer)), m_signature(std::move(signature))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_heads[socket] += socket->readAll();
                    if (!m_heads[socket].contains("\r\n\r\n") || m_answered.contains(socket))
                        return;
                    m_answered << socket;
                    if (m_heads[socket].contains(".sig"))
                        socket->write("HTTP/1.0 200 OK\r\nContent-Length: 64\r\n\r\n" + m_signature);
                    else
                        socket->write("HTTP/1.0 200 OK\r\n\r\n" + m_installer);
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
    QByteArray m_signature;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QSet<QTcpSocket*> m_answered;
};

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedInstallerIsStartedAfterTheMarker();
    void failsClosed_data();
    void failsClosed();
    void unannouncedSizeShowsNothingToTheEnd();
    void stalledTransferEndsByTimeOut();
    void redirectToAnotherHostIsFollowed();
    void redirectAwayFromHttpIsRefused();
    void abortEndsTheDownload();
    void proxyCarriesBothRequests();

private:
    UpdateDownload* launch(const QString& url, std::chrono::milliseconds readTimeout = 30000ms);
    bool waitForFinish(int ms = 30000) { return QTest::qWaitFor([&] { return m_reporter->finishes > 0; }, ms); }
    void expectNothingBehind();
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingReporter> m_reporter;
    QByteArray m_secret;
    QByteArray m_installer;
    qint64 m_maxBytes = 0;
};

void TestUpdateDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_reporter = std::make_unique<RecordingReporter>();
    m_maxBytes = 0;
    m_secret = DevSecretKey();
    QVERIFY(!m_secret.isEmpty());
    m_installer = InstallerScript(path(QStringLiteral("ran")), 1500000);
}

void TestUpdateDownload::cleanup()
{
    SetCurrentProxy({});
    // Let the finished download delete itself before its reporter goes.
    QTest::qWait(50);
}

UpdateDownload* TestUpdateDownload::launch(const QString& url, std::chrono::milliseconds readTimeout)
{
    DownloadSettings settings;
    settings.dataFolder = m_dir->path() + QLatin1Char('/');
    settings.publicKey = PublicKeyOf(m_secret);
    settings.readTimeout = readTimeout;
    if (m_maxBytes > 0)
        settings.maxInstallerBytes = m_maxBytes;
    return UpdateDownload::Launch(url, path(InstallerFileName()), settings, *m_reporter, m_reporter.get());
}

void TestUpdateDownload::expectNothingBehind()
{
    QCOMPARE(m_reporter->finishes, 1);
    QCOMPARE(m_reporter->failures, 1);
    QVERIFY(!m_reporter->succeeded);
    QVERIFY2(!QFile::exists(path(InstallerFileName())), "the unverified installer must be deleted");
    QVERIFY(!QFile::exists(UpdateMarkerPath(m_dir->path() + QLatin1Char('/'))));
    QTest::qWait(300);
    QVERIFY2(!QFile::exists(path(QStringLiteral("ran"))), "nothing may be started");
}

void TestUpdateDownload::signedInstallerIsStartedAfterTheMarker()
{
    HttpTestServer server;
    const QByteArray signature = SignWith(m_secret, m_installer);
    server.setHandler([&](const RecordedRequest& request) {
        if (request.path() == InstallerServerPath())
            return Answer::ok(m_installer);
        if (request.path() == InstallerServerPath() + QStringLiteral(".sig"))
            return Answer::ok(signature);
        return Answer::failure(404);
    });
    launch(server.url(InstallerServerPath() + QStringLiteral("?ABB=12")));
    QVERIFY(waitForFinish());
    QCOMPARE(m_reporter->failures, 0);
    QVERIFY(m_reporter->succeeded);
    QVERIFY2(WaitForFile(path(QStringLiteral("ran"))), "the installer did not run");

    QFile marker(UpdateMarkerPath(m_dir->path() + QLatin1Char('/')));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("\r\n"));
    QCOMPARE(QFile::permissions(path(InstallerFileName())) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(m_reporter->sizes.first(), SizeLabelText(1500000, QLocale()));
    QCOMPARE(m_reporter->percents.first(), QStringLiteral("0%"));
    QCOMPARE(m_reporter->percents.last(), QStringLiteral("100%"));
    QVERIFY(m_reporter->sizes.contains(QLocale().toString(1.43, 'f', 2) + QStringLiteral(" Mb")));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).target, QByteArray("/download/QuorvelAlert.run.sig?ABB=12"));
}

void TestUpdateDownload::failsClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("installer changed by one byte") << "tampered";
    QTest::newRow("no signature on the server") << "missing";
    QTest::newRow("short signature") << "short";
    QTest::newRow("signed with another key") << "wrong key";
    QTest::newRow("signature on a failure page") << "error page";
    QTest::newRow("no installer on the server") << "no installer";
    QTest::newRow("installer larger than allowed") << "too large";
}

void TestUpdateDownload::failsClosed()
{
    QFETCH(QString, how);
    HttpTestServer server;
    QByteArray served = m_installer;
    QByteArray signature = SignWith(m_secret, m_installer);
    int signatureStatus = 200;
    if (how == QStringLiteral("tampered"))
        served[20] = char(served[20] ^ 0x20);
    else if (how == QStringLiteral("short"))
        signature.chop(1);
    else if (how == QStringLiteral("wrong key"))
        signature = SignWith(NewSecretKey(), m_installer);
    else if (how == QStringLiteral("missing"))
        signature.clear();
    else if (how == QStringLiteral("error page"))
        signatureStatus = 500;
    else if (how == QStringLiteral("no installer"))
        served.clear();
    else if (how == QStringLiteral("too large"))
        m_maxBytes = served.size() - 1;
    server.setHandler([&](const RecordedRequest& request) {
        if (request.path() == InstallerServerPath() && !served.isEmpty())
            return Answer::ok(served);
        if (request.path() == InstallerServerPath() + QStringLiteral(".sig") && !signature.isEmpty())
            return Answer{Answer::Kind::Reply, signatureStatus, signature, {}};
        return Answer::failure(404);
    });
    launch(server.url(InstallerServerPath() + QStringLiteral("?ABB=3")));
    QVERIFY(waitForFinish());
    expectNothingBehind();
}

void TestUpdateDownload::unannouncedSizeShowsNothingToTheEnd()
{
    UnannouncedSizeServer server(m_installer, SignWith(m_secret, m_installer));
    launch(server.url(InstallerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    QVERIFY(!m_reporter->sizes.isEmpty());
    const QString zero = SizeLabelText(0, QLocale());
    for (const QString& size : std::as_const(m_reporter->sizes))
        QCOMPARE(size, zero);
    for (const QString& percent : std::as_const(m_reporter->percents))
        QCOMPARE(percent, QStringLiteral("0%"));
    QVERIFY(WaitForFile(path(QStringLiteral("ran"))));
}

void TestUpdateDownload::stalledTransferEndsByTimeOut()
{
    HttpTestServer server;
    server.enqueue(Answer::stall());
    QElapsedTimer clock;
    clock.start();
    launch(server.url(InstallerServerPath()), 300ms);
    QVERIFY(waitForFinish(10000));
    QVERIFY(clock.elapsed() < 8000);
    expectNothingBehind();
}

void TestUpdateDownload::redirectToAnotherHostIsFollowed()
{
    HttpTestServer edition;
    HttpTestServer mirror;
    const QByteArray signature = SignWith(m_secret, m_installer);
    edition.setHandler([&](const RecordedRequest& request) {
        if (request.path() == InstallerServerPath())
            return Answer::redirect(mirror.url(QStringLiteral("/files/installer")).toUtf8());
        if (request.path() == InstallerServerPath() + QStringLiteral(".sig"))
            return Answer::ok(signature);
        return Answer::failure(404);
    });
    mirror.setHandler([&](const RecordedRequest&) { return Answer::ok(m_installer); });
    launch(edition.url(InstallerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    QCOMPARE(mirror.requests().size(), 1);
    QVERIFY(WaitForFile(path(QStringLiteral("ran"))));
}

void TestUpdateDownload::redirectAwayFromHttpIsRefused()
{
    HttpTestServer server;
    server.enqueue(Answer::redirect("file:///etc/hostname"));
    launch(server.url(InstallerServerPath()));
    QVERIFY(waitForFinish());
    expectNothingBehind();
}

void TestUpdateDownload::abortEndsTheDownload()
{
    HttpTestServer server;
    server.enqueue(Answer::stall());
    UpdateDownload* download = launch(server.url(InstallerServerPath()));
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    QElapsedTimer clock;
    clock.start();
    download->Abort();
    QVERIFY(waitForFinish(5000));
    QVERIFY(clock.elapsed() < 3000);
    expectNothingBehind();
}

void TestUpdateDownload::proxyCarriesBothRequests()
{
    HttpTestServer server;
    TestProxy proxy;
    const QByteArray signature = SignWith(m_secret, m_installer);
    server.setHandler([&](const RecordedRequest& request) {
        return request.path().endsWith(QStringLiteral(".sig")) ? Answer::ok(signature) : Answer::ok(m_installer);
    });
    SetCurrentProxy({true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())});
    launch(server.url(InstallerServerPath()));
    QVERIFY(waitForFinish());
    QVERIFY(m_reporter->succeeded);
    QCOMPARE(proxy.relayedTargets().size(), 2);
    QVERIFY(WaitForFile(path(QStringLiteral("ran"))));
}

QUORVEL_TEST_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"

/*
 * Checks that settings made in ProxyDialog decide the way taken by fetchText and fetchToFile. One
 * local server, m_service, plays the site; a relaying proxy, an unused port or a stalling server
 * plays the proxy. Each test first sets and closes the dialog, since the close publishes the
 * values later requests pick up, then fetches. What each server recorded shows which way the
 * requests went.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "checking/Fetch.h"
#include "net/Endpoints.h"
#include "net/ProxyDialog.h"
#include "net/ProxySettings.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// The three requests the program sends with its own client, as their sites
// send them: the search, the category feed and the update check.
const QString kSearch = endpoints::kSearchPath + QStringLiteral("?SiteID=0&Keywords=aXBvZA==");
const QString kFeed = endpoints::kCategoryFeedPath;
const QString kUpdateCheck = endpoints::kUpdatesPath + QStringLiteral("?ABB=4242");

// The service's answer to each of them.
Answer serviceAnswer(const RecordedRequest& request)
{
    // Paths are compared without their query: the update check is sent with ?ABB=4242 and must
    // still match kUpdatesPath alone. Any other path gets the search answer.
    if (request.path() == endpoints::kCategoryFeedPath)
        return Answer::ok(QByteArrayLiteral("PK\x03\x04 feed bytes"));
    if (request.path() == endpoints::kUpdatesPath)
        return Answer::ok(QByteArrayLiteral("Version: 1.4.0\r\nNotes: none"));
    return Answer::ok(QByteArrayLiteral("<findItemsAdvancedResponse/>"));
}

} // namespace

class TestProxyInUse : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requestsGoThroughTheConfiguredProxy();
    void unreachableProxyFailsTheRequest();
    void stalledProxyFailsWithinTheTimeOut();

private:
    // Sets the dialog as a user would and closes it with "Close".
    void configure(bool use, const QString& server, const QString& port);
    // Each request site makes its client for the request, as workers do.
    FetchResult fetchText(const QString& path, QNetworkAccessManager* client = nullptr);
    bool fetchFeed();

    std::unique_ptr<HttpTestServer> m_service;
    std::unique_ptr<ProxyDialog> m_dialog;
};

// The server is new for each test, so its request count starts at 0. The dialog comes last because
// its constructor loads the settings, which must be empty by then.
void TestProxyInUse::init()
{
    QFile::remove(SettingsStore::filePath());
    setCurrentProxy({});
    m_service = std::make_unique<HttpTestServer>();
    m_service->setHandler(serviceAnswer);
    m_dialog = std::make_unique<ProxyDialog>();
}

// Clears the process-wide values last, so that no later client is pointed at a proxy server that
// has gone with its test.
void TestProxyInUse::cleanup()
{
    m_dialog.reset();
    m_service.reset();
    setCurrentProxy({});
}

// With use set, server and port must both be non-empty: Close would otherwise open a modal message
// box, and nothing here answers it.
void TestProxyInUse::configure(bool use, const QString& server, const QString& port)
{
    m_dialog->show();
    auto* box = m_dialog->findChild<QCheckBox*>(QStringLiteral("cbUseProxy"));
    // A click toggles the box, so it is sent only when the state has to change.
    if (box->isChecked() != use)
        box->click();
    m_dialog->findChild<QLineEdit*>(QStringLiteral("edServer"))->setText(server);
    m_dialog->findChild<QLineEdit*>(QStringLiteral("edPort"))->setText(port);
    m_dialog->findChild<QPushButton*>(QStringLiteral("agbClose"))->click();
    QVERIFY(!m_dialog->isVisible());
}

// Without a client passed in, each call makes a new one, which takes up the proxy settings of that
// moment. The qualified call is needed because this member hides the free function of the same
// name.
FetchResult TestProxyInUse::fetchText(const QString& path, QNetworkAccessManager* client)
{
    QNetworkAccessManager own;
    FetchOptions options;
    options.transferTimeout = 2s;
    return quorvel::fetchText(endpoints::httpAddress(m_service->host(), path), client ? *client : own, options);
}

bool TestProxyInUse::fetchFeed()
{
    QTemporaryFile file;
    if (!file.open())
        return false;
    QNetworkAccessManager client;
    FetchOptions options;
    options.transferTimeout = 2s;
    // An empty file counts as a failure, so a fetch that succeeds without content does not pass.
    return fetchToFile(endpoints::httpAddress(m_service->host(), kFeed), client, file, options) && file.size() > 0;
}

void TestProxyInUse::requestsGoThroughTheConfiguredProxy()
{
    TestProxy proxy;
    configure(true, QStringLiteral("127.0.0.1"), QString::number(proxy.port()));

    QCOMPARE(fetchText(kSearch).body(), QStringLiteral("<findItemsAdvancedResponse/>"));
    QVERIFY(fetchFeed());
    QNetworkAccessManager updateDialogClient; // lives as long as the program
    QVERIFY(fetchText(kUpdateCheck, &updateDialogClient).body().startsWith(QStringLiteral("Version: 1.4.0")));

    // A plain HTTP request to a proxy names the full address as its target, not just the path, so
    // each expected target starts with the origin.
    const QByteArray origin = "http://" + m_service->host().toLatin1();
    QCOMPARE(proxy.relayedTargets(), (QList<QByteArray>{origin + kSearch.toLatin1(), origin + kFeed.toLatin1(),
                                                        origin + kUpdateCheck.toLatin1()}));
    // The same three requests also reached the service, so the proxy passed them on and did not
    // answer them itself.
    QCOMPARE(m_service->requests().size(), 3);

    // The box cleared: a new client goes direct, one that carries the proxy
    // keeps it, since request sites only ever set the proxy.
    configure(false, QStringLiteral("127.0.0.1"), QString::number(proxy.port()));
    QCOMPARE(fetchText(kSearch).body(), QStringLiteral("<findItemsAdvancedResponse/>"));
    QVERIFY(fetchFeed());
    // The proxy's count stays at 3 while the service's rises from 3 to 5: both new clients went
    // direct.
    QCOMPARE(proxy.relayedTargets().size(), 3);
    QCOMPARE(m_service->requests().size(), 5);

    QVERIFY(fetchText(kUpdateCheck, &updateDialogClient).succeeded());
    // The reused client still goes through the proxy, making the fourth relayed request although
    // the box is clear.
    QCOMPARE(proxy.relayedTargets().size(), 4);
    QCOMPARE(proxy.relayedTargets().last(), origin + kUpdateCheck.toLatin1());
}

void TestProxyInUse::unreachableProxyFailsTheRequest()
{
    // Nothing listens on this port, so the connection to the proxy fails while the service itself
    // stays reachable. A fallback to a direct request would succeed and show up in the service's
    // count.
    configure(true, QStringLiteral("127.0.0.1"), QString::number(unusedPort()));
    QElapsedTimer clock;
    clock.start();

    const FetchResult search = fetchText(kSearch);
    QVERIFY(!search.succeeded());
    QCOMPARE(search.failure().kind, FetchFailure::Kind::Network);
    QVERIFY(!fetchFeed());

    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // Never around the proxy the user asked for.
    QVERIFY(m_service->requests().isEmpty());
}

void TestProxyInUse::stalledProxyFailsWithinTheTimeOut()
{
    // A proxy that takes each request and never answers.
    HttpTestServer stalledProxy;
    stalledProxy.setHandler([](const RecordedRequest&) { return Answer::stall(); });
    configure(true, QStringLiteral("127.0.0.1"), QString::number(stalledProxy.port()));
    QElapsedTimer clock;
    clock.start();

    const FetchResult search = fetchText(kSearch); // two attempts of 2 s each
    QVERIFY(!search.succeeded());
    // A time-out is reported as the same kind of failure as a refused connection.
    QCOMPARE(search.failure().kind, FetchFailure::Kind::Network);

    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // The first attempt and one retry, both sent to the proxy. At 2 s each they take about 4 s,
    // well inside the 10 s bound.
    QCOMPARE(stalledProxy.requests().size(), 2);
    // The full address as target shows that the stalled server was used as a proxy, not as the
    // site.
    QVERIFY(stalledProxy.requests().first().target.startsWith("http://" + m_service->host().toLatin1()));
    QVERIFY(m_service->requests().isEmpty());
}

QUORVEL_TEST_GUI_MAIN(TestProxyInUse)
#include "tst_proxy_in_use.moc"

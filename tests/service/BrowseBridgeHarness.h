#pragma once

// The service in bridge mode in front of a local stand-in of the
// marketplace, on a clock the test sets: what the bridge tests share. The
// service answers on 127.0.0.1; search() asks it as the program does and
// reads its XML answer.

#include "BrowseMarketplace.h"
#include "BrowseStandIn.h"
#include "ServiceServer.h"
#include "ServiceTestSupport.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace quorvel::service::test {

inline const QString kClientId = QStringLiteral("Quorvel-Alert-PRD-a1b2c3d4e5");
inline const QString kClientSecret = QStringLiteral("PRD-0123456789abcdef-secret");
inline const QString kPhoneSearch = QStringLiteral("\"wholesale lot\" phone -list");

struct Answer
{
    // Stays 0 when no HTTP status came back, as after a failed connection.
    int status = 0;
    QByteArray body;
};

class BrowseBridgeHarness
{
protected:
    std::unique_ptr<BrowseStandIn> m_standIn;
    std::unique_ptr<BrowseMarketplace> m_market;
    std::unique_ptr<ServiceServer> m_server;
    std::unique_ptr<QTemporaryDir> m_cache;
    QNetworkAccessManager m_client;
    QStringList m_log;
    // The bridge reads this through callbacks, so assigning it moves the time without a restart.
    qint64 m_now = fixedNow();

    struct Setup
    {
        int dailyCalls = 100;
        int timeoutMs = 5000;
        int callsPerSearch = 5;
        QString secret = kClientSecret;
    };

    void startBridge() { startBridge(Setup()); }

    void startBridge(const Setup& setup)
    {
        // The server refers to *m_market, so it has to go first.
        m_server.reset();
        m_market.reset();
        BrowseClient::Settings client;
        client.apiBase = QUrl(m_standIn->base());
        client.authBase = QUrl(m_standIn->base());
        client.credentials = {kClientId, setup.secret};
        client.dailyCalls = setup.dailyCalls;
        client.timeoutMs = setup.timeoutMs;
        BrowseMarketplace::Settings settings;
        settings.callsPerSearch = setup.callsPerSearch;
        settings.cacheFolder = m_cache->path();
        m_market = std::make_unique<BrowseMarketplace>(client, settings, [this] { return m_now; });
        m_market->setLogSink([this](const QString& line) { m_log << line; });
        m_server = std::make_unique<ServiceServer>(
            *m_market, ServiceServer::EditionSettings{QStringLiteral("9.9"), {}, {}, {}}, [this] { return m_now; });
        m_server->setLogSink([this](const QString& line) { m_log << line; });
        QString error;
        QVERIFY(m_server->start(QHostAddress::LocalHost, 0, &error) > 0);
    }

    QNetworkReply* send(const QString& pathAndQuery)
    {
        // The path goes in last, so an escape such as %20 in it is not taken for a place marker.
        // StrictMode corrects nothing: the caller must pass it already encoded.
        return m_client.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(pathAndQuery), QUrl::StrictMode)));
    }

    static Answer collect(QNetworkReply* reply)
    {
        // A reply that has already finished will not signal again, and waiting for it would use up
        // the whole 20 seconds.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!done.wait(20000))
                qWarning("no answer in time");
        }
        // Deletion waits for the event loop, so the reply can still be read in the return below.
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    static QString searchPath(const QueryKeys& keys)
    {
        return QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?") + QString::fromLatin1(encodeKeys(keys));
    }

    QDomDocument search(const QueryKeys& keys)
    {
        const Answer answer = collect(send(searchPath(keys)));
        QDomDocument document;
        // With a status other than 200 the body is not parsed; the document stays empty, and
        // text() and itemIds() then return nothing.
        if (answer.status != 200 || !document.setContent(answer.body))
            qWarning("unreadable answer %d: %s", answer.status, answer.body.left(300).constData());
        return document;
    }

    static QString text(const QDomDocument& document, const char* name)
    {
        // Without such an element item(0) is a null node, and the text comes out empty.
        return document.elementsByTagName(QLatin1String(name)).item(0).toElement().text();
    }

    static QStringList itemIds(const QDomDocument& document)
    {
        QStringList ids;
        const QDomNodeList items = document.elementsByTagName(QStringLiteral("ItemID"));
        for (int i = 0; i < items.size(); ++i)
            ids << items.item(i).toElement().text();
        return ids;
    }

    void startStandInAndBridge()
    {
        m_now = fixedNow();
        m_log.clear();
        m_cache = std::make_unique<QTemporaryDir>();
        m_standIn = std::make_unique<BrowseStandIn>();
        m_standIn->expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        QVERIFY(m_standIn->start() > 0);
        startBridge();
    }

    void stopAll()
    {
        // Taken down from the front to the back, so no layer outlives the one it calls.
        m_server.reset();
        m_market.reset();
        m_standIn.reset();
    }
};

} // namespace quorvel::service::test

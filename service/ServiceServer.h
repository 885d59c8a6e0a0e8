#pragma once

#include "GuardedTcpServer.h"
#include "Marketplace.h"
#include "ServiceStatus.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerResponse>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

namespace quorvel::service {

struct PendingAnswer;

// What a log line says of its request; kept for answers given later.
struct RequestSummary
{
    QString remote;
    QString method;
    QString target;
};

// The stand-in for the service host and the edition host: one HTTP server
// answering every path of both.
class ServiceServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    // UTC milliseconds since the Unix epoch.
    using Clock = std::function<qint64()>;
    using LogSink = std::function<void(const QString& line)>;

    struct EditionSettings
    {
        QString version;
        QString notes;
        QByteArray installer; // empty: no installer to download
        QByteArray installerManifest; // signed; empty: none served
    };

    struct ErrorReport
    {
        QString installation; // "t", as sent
        QString code; // "c"
        qint64 atMs;
    };

    // Longest request accepted from a client before it gets an answer.
    static constexpr qint64 kMaxRequestBytes = 64 * 1024;
    static constexpr int kKeptErrorReports = 1000;

    ServiceServer(Marketplace& marketplace, EditionSettings edition, Clock clock, QObject* parent = nullptr);
    ~ServiceServer() override;

    // How long a connection may take over a request's header or stay idle;
    // before start().
    void setConnectionLimits(GuardedTcpServer::Limits limits) { m_limits = limits; }

    // Starts listening; port 0 picks a free one. Returns the port, or 0 with
    // the reason in *error.
    quint16 start(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;

    // Each request is logged as one line; by default nowhere.
    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    // Reverse proxies whose X-Forwarded-For names the client.
    void setTrustedProxies(QList<QHostAddress> proxies) { m_trustedProxies = std::move(proxies); }
    // What /healthz and /metrics tell of the bridge; none: a simulated
    // marketplace.
    void setBridgeStatus(std::function<BridgeStatus()> source) { m_bridgeStatus = std::move(source); }
    // Stops taking connections and says so on /healthz; `drained` comes once
    // every answer under way went out, or after `withinMs` at the latest.
    void drain(int withinMs, std::function<void()> drained);
    const ServerCounters& counters() const { return m_counters; }
    const QList<ErrorReport>& errorReports() const { return m_errorReports; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    QHttpServerResponse respond(const QHttpServerRequest& request, const QString& path);
    // The search and the category feed may have to wait for the
    // marketplace: they answer when it does, and other requests go on.
    void startSearch(const QHttpServerRequest& request, QTcpSocket* socket);
    void startCategoryFeed(const QHttpServerRequest& request, QTcpSocket* socket);
    std::shared_ptr<PendingAnswer> pending(const QHttpServerRequest& request, QTcpSocket* socket);
    void finish(PendingAnswer& answer, const QHttpServerResponse& response);
    void guarded(PendingAnswer& answer, const std::function<void()>& start);
    void countSearch(const std::optional<ServiceError>& error);
    QHttpServerResponse statusPage(const QString& path) const;
    void drainedIfIdle();
    QHttpServerResponse recordError(const QHttpServerRequest& request, qint64 nowMs);
    QHttpServerResponse picture(const QString& name);
    QHttpServerResponse serveItemPage(const QString& idText, qint64 nowMs);
    QHttpServerResponse affiliateRedirect(const QHttpServerRequest& request);
    QHttpServerResponse download(const QByteArray& bytes, const QString& path);
    // "http://host:port" as the client addressed this server.
    QString baseUrl(const QHttpServerRequest& request) const;
    static RequestSummary summarize(const QHttpServerRequest& request);
    void log(const RequestSummary& request, const QHttpServerResponse& response);

    Marketplace& m_marketplace;
    EditionSettings m_edition;
    Clock m_clock;
    LogSink m_log;
    GuardedTcpServer::Limits m_limits;
    GuardedTcpServer* m_listener = nullptr;
    QHostAddress m_address;
    QList<ErrorReport> m_errorReports;
    QList<QHostAddress> m_trustedProxies;
    std::function<BridgeStatus()> m_bridgeStatus;
    ServerCounters m_counters;
    std::function<void()> m_drained;
};

} // namespace quorvel::service

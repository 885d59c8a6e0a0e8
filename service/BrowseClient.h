#pragma once

#include "BrowseBackoff.h"
#include "BrowseCredentials.h"
#include "NetworkPool.h"
#include "SharedState.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel::service {

// What one outbound call gave: the HTTP status and body, or why there was
// none (time-out, too large, no connection, quota spent, held back).
struct CallResult
{
    int status = 0;
    QByteArray body;
    QString failure; // empty when the marketplace answered
    bool quotaSpent = false;
    // The call never went out: the day's budget was spent, the marketplace
    // is being left alone for a while, or there was no token.
    bool notSent = false;
    // Held back because the marketplace refused or failed calls just before.
    bool heldOff = false;
    // The answer went past the byte cap: the marketplace did answer.
    bool tooLarge = false;
    // What a 429's Retry-After asked for.
    std::optional<qint64> retryAfterMs;
};

// Calls to the marketplace's REST APIs with an application token from the
// OAuth client-credentials grant. The token is kept until shortly before it
// expires and dropped when a call made with it is refused with 401 (one
// more try with the next token). Every call runs on the event loop without
// blocking it, ends within its time-out, reads at most its byte cap, and
// counts against the day's budget of calls (the marketplace's day, from
// midnight Pacific time); each is logged as one line with its cost. Each
// API (Browse, Taxonomy) and the token endpoint sit behind a back-off
// (BrowseBackoff): after a 429 the calls wait for its Retry-After, after a
// failure of the marketplace for a growing delay, and then one call probes
// whether it answers again; the calls held meanwhile fail at once without
// spending the budget. The count and the token live in the shared state,
// so instances sharing it spend one budget and one token, renewed by
// whichever instance claims the renewal first. The keys and the token
// never reach a log line, an address or an error text, and a token that a
// header cannot carry is never sent.
class BrowseClient final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;
    using LogSink = std::function<void(const QString& line)>;
    using Done = std::function<void(const CallResult& result)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Settings
    {
        QUrl apiBase = QUrl(QStringLiteral("https://api.ebay.com"));
        QUrl authBase = QUrl(QStringLiteral("https://api.ebay.com"));
        BrowseCredentials credentials;
        int dailyCalls = 5000;
        int timeoutMs = 20000;
        // Where the day's count and the token are kept; none: this
        // instance's own memory.
        std::shared_ptr<SharedState> sharedState;
    };

    // Calls under way at once; more wait for one of them to end.
    static constexpr int kCallsAtOnce = 64;

    // A token is renewed this long before it expires.
    static constexpr qint64 kTokenMarginMs = 5 * 60 * 1000;

    BrowseClient(Settings settings, Clock clock, QObject* parent = nullptr);

    void setLogSink(LogSink sink) { m_log = std::move(sink); }

    // GET apiBase + pathAndQuery; `what` names the call in the log.
    // timeoutMs 0 takes the settings' time-out.
    void get(const QString& what, const QString& pathAndQuery, const Headers& headers, qint64 byteCap, Done done,
             int timeoutMs = 0);

    int callsToday() const;
    int dailyCalls() const { return m_settings.dailyCalls; }
    int timeoutMs() const { return m_settings.timeoutMs; }

    // The marketplace's day at that moment: its call limits count from
    // midnight Pacific time.
    static QDate marketplaceDay(qint64 utcMs);

private:
    struct Call
    {
        QString what;
        QString pathAndQuery;
        Headers headers;
        qint64 byteCap;
        Done done;
        int timeoutMs;
        bool renewed = false;
    };
    // The back-off of one endpoint and why it last held the calls back.
    struct Gate
    {
        BrowseBackoff backoff;
        QString reason;
    };

    void send(Call call);
    void refuseSpent(const Call& call) const;
    void refuseUncounted(const Call& call) const;
    void refuseHeld(const Call& call, const Gate& gate) const;
    Gate& gateOf(const QString& pathAndQuery);
    // Tells the gate what became of a call it let through.
    void report(Gate& gate, BrowseBackoff::Ticket ticket, const CallResult& result);
    bool holdsToken() const;
    void withToken(std::function<void(const QString& failure)> then);
    // Takes the token another instance renewed, renews it when no other
    // instance is doing so, or waits a moment for the one that is.
    void seekToken();
    // Takes a valid token from the shared state and hands it out; then(true)
    // when there was one.
    void takeSharedToken(std::function<void(bool taken)> then);
    void requestToken();
    void tokenArrived(const CallResult& result);
    void handOutToken(const QString& failure);
    QDate today() const;
    // Sends one request; `done` gets what came back.
    void transfer(QNetworkRequest request, const QByteArray* postBody, qint64 byteCap, int timeoutMs, Done done);
    void logCall(const QString& what, const CallResult& result, qint64 startedMs, int cost, int callsToday) const;
    // The text with the keys and the token blotted out.
    QString scrubbed(QString text) const;

    Settings m_settings;
    Clock m_clock;
    LogSink m_log;
    NetworkPool m_network{kCallsAtOnce};
    QByteArray m_token;
    qint64 m_tokenValidUntil = 0;
    bool m_tokenRequested = false;
    QElapsedTimer m_tokenSought;
    QList<std::function<void(const QString&)>> m_waitingForToken;
    std::shared_ptr<SharedState> m_state;
    // Keyed by the API's path ("/buy/browse"); the token endpoint's apart.
    QHash<QString, std::shared_ptr<Gate>> m_gates;
    Gate m_tokenGate;
    BrowseBackoff::Ticket m_tokenTicket = 0;
};

} // namespace quorvel::service

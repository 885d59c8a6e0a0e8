#pragma once

#include "LocalSharedState.h"
#include "RedisConnection.h"

#include <functional>

namespace quorvel::service {

// The state several instances share, kept in Redis. Whatever Redis cannot
// answer within its short time-out is answered from this instance's own
// memory: while Redis is away each instance goes on alone, and it comes
// back to the shared state as soon as Redis does (tried again at most once
// a second). "Redis unreachable" and "Redis back" are logged once each an
// outage. The answers this instance keeps stay in its memory too for their
// lifetime: only those other instances kept are read from Redis.
class RedisSharedState final : public SharedState
{
public:
    using LogSink = std::function<void(const QString& line)>;

    struct Settings
    {
        // Longest wait for any one step: connecting, a command, a reply.
        int timeoutMs = 250;
        // After a failure, the next attempt comes no sooner than this.
        int retryMs = 1000;
        // The largest answer and category feed read back.
        qint64 answerCap = 8LL * 1024 * 1024;
        qint64 feedCap = 64LL * 1024 * 1024;
        qint64 seenForMs = 30LL * 24 * 3600 * 1000;
        qint64 feedForMs = 8LL * 24 * 3600 * 1000;
        // How much faster than real time the service's clock runs: Redis
        // counts lifetimes in real time, the bridge in its clock's.
        double clockSpeed = 1.0;
    };

    RedisSharedState(RedisAddress address, Settings settings, MsClock clock, LogSink log);

    // Connects at once, so the log tells at start whether Redis is there.
    void connectNow();

    Sought answerOrClaim(const QString& key, const QString& claimName, qint64 forMs) override;
    void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName) override;
    bool claim(const QString& name, qint64 forMs) override;
    void release(const QString& name) override;
    std::optional<int> spendCall(const QDate& day, int limit) override;
    int callsOn(const QDate& day, int limit) override;
    std::optional<SharedToken> token() override;
    void keepToken(const SharedToken& token) override;
    void dropToken(const QByteArray& value) override;
    QHash<qint64, qint64> firstSeen(const QList<qint64>& itemIds, qint64 nowMs) override;
    std::optional<QByteArray> feed(const QString& version) override;
    void keepFeed(const QString& version, const QByteArray& archive) override;

private:
    using Replies = std::vector<RedisConnection::Reply>;

    // The replies, or nothing when Redis cannot be asked now.
    std::optional<Replies> run(const QList<RedisConnection::Command>& commands);
    std::optional<QByteArray> bounded(const QByteArray& key, qint64 cap);
    // Deletes the claim `name` if this instance still holds it.
    RedisConnection::Command releasing(const QString& name) const;
    // Opens the link; once it is open, the day's count is brought up to
    // what this instance knows.
    bool connect(QString* error);
    void wentAway(const QString& why);
    void log(const QString& text) const;
    // A lifetime on the service's clock in Redis's milliseconds.
    QByteArray realMs(qint64 clockMs) const;

    RedisConnection m_link;
    Settings m_settings;
    MsClock m_clock;
    LogSink m_log;
    LocalSharedState m_local;
    QByteArray m_instance; // marks this instance's claims
    bool m_everConnected = false;
    bool m_alone = false;
    qint64 m_retryAt = 0; // on the monotonic clock
    // Calls this instance counted alone while Redis was away, added to the
    // shared count when it is back.
    QDate m_aloneDay;
    int m_spentAlone = 0;
};

} // namespace quorvel::service

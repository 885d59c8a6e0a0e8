#pragma once

#include "CallCountFile.h"
#include "CallLease.h"
#include "LocalSharedState.h"
#include "RedisConnection.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace quorvel::service {

// The state several instances share, kept in Redis. Nothing waits on Redis:
// every step is sent on the event loop and answered by its deadline, from
// Redis or, when Redis cannot answer in time, from this instance's own
// memory. While Redis is away each instance goes on alone and tries Redis
// again at most once a second; one log line tells each change of state
// with its reason. The day's budget is spent from calls set aside in Redis
// beforehand (CallLease), so no fault of Redis lets the instances pass it.
// A reply that cannot be right (a count going back) is taken as Redis away.
// The token is kept in Redis only sealed with the key the instances share;
// without one it is not kept there.
class RedisSharedState final : public SharedState
{
public:
    using LogSink = std::function<void(const QString& line)>;

    struct Settings
    {
        // Longest wait for any one step, and for a search's steps together.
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
        // Seals the token in Redis; empty: the token is not kept there.
        QByteArray tokenKey;
        // What this instance knew of the day's count, kept across restarts.
        QString countFile;
        LocalSharedState::Limits memory;
    };

    RedisSharedState(RedisAddress address, Settings settings, MsClock clock, LogSink log);
    ~RedisSharedState() override;

    // Connects at once, so the log tells at start whether Redis is there.
    void connectNow();

    QDeadlineTimer searchDeadline() const override { return QDeadlineTimer(m_settings.timeoutMs); }
    void answerOrClaim(const QString& key, const QString& claimName, qint64 forMs, const Asker& asker,
                       QDeadlineTimer deadline, Then<const Sought&> then) override;
    void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName) override;
    void claim(const QString& name, qint64 forMs, Then<bool> then) override;
    void release(const QString& name) override;
    void spendCall(const QDate& day, int limit, Then<const Spending&> then) override;
    int callsOn(const QDate& day, int limit) const override;
    void token(Then<const std::optional<SharedToken>&> then) override;
    void keepToken(const SharedToken& token) override;
    void dropToken(const QByteArray& value) override;
    void firstSeen(const QList<qint64>& itemIds, qint64 nowMs, QDeadlineTimer deadline,
                   Then<const QHash<qint64, qint64>&> then) override;
    void feed(const QString& version, Then<const std::optional<QByteArray>&> then) override;
    void keepFeed(const QString& version, const QByteArray& archive) override;
    SharedStateStatus status() const override;
    void close(QDeadlineTimer deadline, Then<bool> then) override;

private:
    using Command = RedisConnection::Command;
    using Replies = RedisConnection::Replies;
    using Done = std::function<void(const Replies* replies)>;

    // Whether a step should go to Redis now, rather than to memory.
    bool usable() const;
    // Sends a step; `done` gets the replies, or null when Redis did not give
    // them (the failure is noted). Late or refused steps are answered at once.
    void run(const QList<Command>& commands, QDeadlineTimer deadline, Done done, qint64 replyCap = 0);
    void succeeded();
    void failed(const RedisFailure& failure);
    void wentAway(const QString& why);
    // A reply that cannot be right: Redis is taken as away.
    void untrusted(const QString& what);
    void reserve(const QDate& day, int limit);
    // A new link first puts back the day's count this instance knows.
    void restoreCount();
    void serveSpending(const QDate& day, int limit);
    // Deletes the claim `name` if this instance still holds it.
    Command releasing(const QString& name) const;
    void log(const QString& text) const;
    // A lifetime on the service's clock in Redis's milliseconds.
    QByteArray realMs(qint64 clockMs) const;
    qint64 steadyMs() const { return m_steady.elapsed(); }

    RedisConnection m_link;
    Settings m_settings;
    MsClock m_clock;
    LogSink m_log;
    LocalSharedState m_local;
    QByteArray m_instance; // marks this instance's claims
    QElapsedTimer m_steady;
    // While Redis is away it is asked once a second, searches or not.
    QTimer m_probe;
    bool m_everShared = false;
    bool m_away = false;
    QString m_awayReason;
    qint64 m_retryAt = 0; // on the steady clock
    CallCountFile m_countFile;
    CallLease m_lease;
    bool m_reserving = false;
    // After Redis lost the count, nothing is set aside until this (steady).
    qint64 m_settlingUntil = 0;
    QList<Then<const Spending&>> m_waitingForLease;
    // Sightings Redis decided, so a search asks for them once.
    LruCache<qint64, qint64> m_decided;
    // The sealed form of the token last read or kept, to drop it by.
    QByteArray m_tokenPlain;
    QByteArray m_tokenSealed;
    // What the metrics count.
    quint64 m_answersFound = 0;
    quint64 m_callsSpent = 0;
    quint64 m_callsRefused = 0;
    quint64 m_steps = 0;
    QHash<QString, quint64> m_failures;
    std::vector<quint64> m_latencyCounts;
    double m_latencySeconds = 0;
    // Set while the state lives, so a reply arriving as it goes is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvel::service

#pragma once

#include "CallCountFile.h"
#include "LruCache.h"
#include "ServiceClock.h"
#include "SharedState.h"

namespace quorvel::service {

// How much of each the instance keeps in memory.
struct MemoryLimits
{
    qint64 answerBytes = 64LL * 1024 * 1024;
    qsizetype answers = 10000;
    qsizetype rememberedItems = 100000;
    qsizetype askers = 100000;
};

// The shared state of a single instance, in its own memory, bounded in
// size (the least recently used go first). It also stands in for Redis
// while Redis cannot be reached. With a count file, the day's count
// outlives a restart: the file is written ahead of the calls, a few at a
// time, so a restart may skip a few calls but never spends one twice.
class LocalSharedState final : public SharedState
{
public:
    using Limits = MemoryLimits;

    explicit LocalSharedState(MsClock clock, Limits limits = {}, CallCountFile countFile = CallCountFile(QString()));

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

    // The same questions answered at once, for the Redis store's stand-in.
    Sought answerOrClaimNow(const QString& key, const QString& claimName, qint64 forMs, const Asker& asker);
    bool claimNow(const QString& name, qint64 forMs);
    std::optional<SharedToken> tokenNow() const;
    QHash<qint64, qint64> firstSeenNow(const QList<qint64>& itemIds, qint64 nowMs);

    // The answer kept under `key`, if it is still fresh.
    std::optional<QByteArray> answer(const QString& key);
    void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs);
    // Records sightings another store decided.
    void noteSeen(const QHash<qint64, qint64>& seen);
    // Whether the asker has had its share today; else counts one call to it.
    bool chargeAsker(const Asker& asker);

private:
    struct Kept
    {
        QByteArray body;
        qint64 untilMs = 0;
    };

    QDate today() const;
    void startDay(const QDate& day);

    MsClock m_clock;
    LruCache<QString, Kept> m_answers;
    QHash<QString, qint64> m_claims; // name -> lapses at
    CallCountFile m_countFile;
    QDate m_day;
    int m_calls = 0;
    int m_callsWritten = 0; // what the count file says of m_day
    SharedToken m_token;
    LruCache<qint64, qint64> m_seen;
    QDate m_askersDay;
    LruCache<QString, int> m_askers; // calls each asker caused on m_askersDay
    quint64 m_answersFound = 0;
    quint64 m_callsSpent = 0;
    quint64 m_callsRefused = 0;
};

} // namespace quorvel::service

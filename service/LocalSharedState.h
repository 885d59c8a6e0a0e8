#pragma once

#include "ServiceClock.h"
#include "SharedState.h"

namespace quorvel::service {

// The shared state of a single instance, in its own memory. It also stands
// in for Redis while Redis cannot be reached.
class LocalSharedState final : public SharedState
{
public:
    // Items whose first sighting is remembered.
    static constexpr int kRememberedItems = 100000;

    explicit LocalSharedState(MsClock clock);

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

    // The answer kept under `key`, if it is still fresh.
    std::optional<QByteArray> answer(const QString& key) const;
    void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs);

    // Raises the day's count to what the instances counted together, so an
    // instance left alone does not start the day's budget afresh.
    void noteCalls(const QDate& day, int calls);
    // Records sightings another store decided.
    void noteSeen(const QHash<qint64, qint64>& seen);

private:
    struct Kept
    {
        QByteArray body;
        qint64 untilMs = 0;
    };

    MsClock m_clock;
    QHash<QString, Kept> m_answers;
    QHash<QString, qint64> m_claims; // name -> lapses at
    QDate m_day;
    int m_calls = 0;
    SharedToken m_token;
    QHash<qint64, qint64> m_seen;
};

} // namespace quorvel::service

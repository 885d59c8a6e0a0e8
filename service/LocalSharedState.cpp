#include "LocalSharedState.h"

#include <algorithm>

namespace quorvel::service {

LocalSharedState::LocalSharedState(MsClock clock) : m_clock(std::move(clock)) { }

std::optional<QByteArray> LocalSharedState::answer(const QString& key) const
{
    const auto kept = m_answers.constFind(key);
    if (kept == m_answers.cend() || m_clock() >= kept->untilMs)
        return std::nullopt;
    return kept->body;
}

void LocalSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs)
{
    const qint64 now = m_clock();
    m_answers.removeIf([now](const auto& kept) { return now >= kept.value().untilMs; });
    m_answers.insert(key, {body, now + forMs});
}

SharedState::Sought LocalSharedState::answerOrClaim(const QString& key, const QString& claimName, qint64 forMs)
{
    if (std::optional<QByteArray> kept = answer(key))
        return {std::move(kept), false};
    return {std::nullopt, claim(claimName, forMs)};
}

void LocalSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName)
{
    keepAnswer(key, body, forMs);
    release(claimName);
}

bool LocalSharedState::claim(const QString& name, qint64 forMs)
{
    const qint64 now = m_clock();
    const auto held = m_claims.constFind(name);
    if (held != m_claims.cend() && now < *held)
        return false;
    m_claims.insert(name, now + forMs);
    return true;
}

void LocalSharedState::release(const QString& name)
{
    m_claims.remove(name);
}

std::optional<int> LocalSharedState::spendCall(const QDate& day, int limit)
{
    if (day != m_day) {
        m_day = day;
        m_calls = 0;
    }
    if (m_calls >= limit)
        return std::nullopt;
    return ++m_calls;
}

int LocalSharedState::callsOn(const QDate& day, int limit)
{
    return day == m_day ? std::min(m_calls, limit) : 0;
}

void LocalSharedState::noteCalls(const QDate& day, int calls)
{
    if (day != m_day) {
        m_day = day;
        m_calls = 0;
    }
    m_calls = std::max(m_calls, calls);
}

std::optional<SharedToken> LocalSharedState::token()
{
    if (m_token.value.isEmpty() || m_clock() >= m_token.validUntilMs)
        return std::nullopt;
    return m_token;
}

void LocalSharedState::keepToken(const SharedToken& token)
{
    m_token = token;
}

void LocalSharedState::dropToken(const QByteArray& value)
{
    if (m_token.value == value)
        m_token = {};
}

QHash<qint64, qint64> LocalSharedState::firstSeen(const QList<qint64>& itemIds, qint64 nowMs)
{
    QHash<qint64, qint64> seen;
    for (const qint64 id : itemIds) {
        if (m_seen.size() >= kRememberedItems && !m_seen.contains(id))
            m_seen.clear();
        auto first = m_seen.constFind(id);
        if (first == m_seen.cend())
            first = m_seen.insert(id, nowMs);
        seen.insert(id, *first);
    }
    return seen;
}

void LocalSharedState::noteSeen(const QHash<qint64, qint64>& seen)
{
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (m_seen.size() >= kRememberedItems && !m_seen.contains(it.key()))
            m_seen.clear();
        m_seen.insert(it.key(), it.value());
    }
}

// A single instance holds its feed itself; a second copy here would only
// double the memory.
std::optional<QByteArray> LocalSharedState::feed(const QString&)
{
    return std::nullopt;
}

void LocalSharedState::keepFeed(const QString&, const QByteArray&) { }

} // namespace quorvel::service

/*
 * Keeps answers, claims, the day's call count, a token, first sightings and each asker's spending
 * in memory; the call count also goes to a file when one is kept. The methods that take a `then`
 * callback run it before they return, so deadlines are ignored. A caller granted a claim by
 * answerOrClaim hands its result to the keepAnswer that takes a claim name, which stores it and
 * then releases the claim. Nothing here locks, so calls must not overlap between threads.
 */
#include "LocalSharedState.h"

#include <QDateTime>
#include <algorithm>

namespace quorvel::service {

namespace {

// Claims are few (one per call under way): lapsed ones are dropped once
// this many are held.
constexpr qsizetype kClaimsBeforePruning = 10000;

} // namespace

LocalSharedState::LocalSharedState(MsClock clock, Limits limits, CallCountFile countFile)
    : m_clock(std::move(clock))
    , m_answers(limits.answers, limits.answerBytes)
    , m_countFile(std::move(countFile))
    , m_seen(limits.rememberedItems)
    , m_askers(limits.askers)
{
    // The count read back is also what the file says, so the first call spent that day writes the
    // file again before it is counted.
    if (const std::optional<CallCountFile::Known> known = m_countFile.read()) {
        m_day = known->day;
        m_calls = m_callsWritten = known->calls;
    }
}

QDate LocalSharedState::today() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock(), Qt::UTC).date();
}

std::optional<QByteArray> LocalSharedState::answer(const QString& key)
{
    const Kept* kept = m_answers.find(key);
    if (!kept)
        return std::nullopt;
    // An answer is stale from untilMs itself on. Removing it frees the entry `kept` points to, so
    // nothing may read `kept` afterwards.
    if (m_clock() >= kept->untilMs) {
        m_answers.remove(key);
        return std::nullopt;
    }
    return kept->body;
}

void LocalSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs)
{
    // The cost is roughly in bytes: the body, two for each UTF-16 unit of the key, and a flat 64.
    // A 1000-byte body under a 20-character key costs 1104.
    m_answers.insert(key, {body, m_clock() + forMs}, body.size() + key.size() * 2 + 64);
}

// True means the call may go ahead and has been counted; an asker with no key or no positive share
// passes uncounted.
bool LocalSharedState::chargeAsker(const Asker& asker)
{
    if (asker.key.isEmpty() || asker.dailyShare <= 0)
        return true;
    const QDate day = today();
    // All shares start afresh when the UTC date changes.
    if (day != m_askersDay) {
        m_askersDay = day;
        m_askers.clear();
    }
    int* spent = m_askers.find(asker.key);
    if (!spent) {
        m_askers.insert(asker.key, 0);
        spent = m_askers.find(asker.key);
    }
    if (*spent >= asker.dailyShare)
        return false;
    ++*spent;
    return true;
}

SharedState::Sought LocalSharedState::answerOrClaimNow(const QString& key, const QString& claimName, qint64 forMs,
                                                       const Asker& asker)
{
    if (std::optional<QByteArray> kept = answer(key)) {
        ++m_answersFound;
        return {std::move(kept), false, false};
    }
    // The claim is checked before charging, so an asker who finds the work already claimed spends
    // none of its share.
    const qint64 now = m_clock();
    const auto held = m_claims.constFind(claimName);
    if (held != m_claims.cend() && now < *held)
        return {};
    if (!chargeAsker(asker)) {
        ++m_callsRefused;
        return {std::nullopt, false, true};
    }
    return {std::nullopt, claimNow(claimName, forMs), false};
}

void LocalSharedState::answerOrClaim(const QString& key, const QString& claimName, qint64 forMs, const Asker& asker,
                                     QDeadlineTimer, Then<const Sought&> then)
{
    then(answerOrClaimNow(key, claimName, forMs, asker));
}

void LocalSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName)
{
    keepAnswer(key, body, forMs);
    release(claimName);
}

bool LocalSharedState::claimNow(const QString& name, qint64 forMs)
{
    const qint64 now = m_clock();
    const auto held = m_claims.constFind(name);
    if (held != m_claims.cend() && now < *held)
        return false;
    // Lapsed claims already count as free, so dropping them late only costs memory.
    if (m_claims.size() >= kClaimsBeforePruning)
        m_claims.removeIf([now](const auto& claim) { return now >= claim.value(); });
    m_claims.insert(name, now + forMs);
    return true;
}

void LocalSharedState::claim(const QString& name, qint64 forMs, Then<bool> then)
{
    then(claimNow(name, forMs));
}

void LocalSharedState::release(const QString& name)
{
    m_claims.remove(name);
}

void LocalSharedState::startDay(const QDate& day)
{
    if (day == m_day)
        return;
    m_day = day;
    // With both at zero, the new day's first call writes the file.
    m_calls = 0;
    m_callsWritten = 0;
}

void LocalSharedState::spendCall(const QDate& day, int limit, Then<const Spending&> then)
{
    startDay(day);
    if (m_calls >= limit) {
        ++m_callsRefused;
        then({std::nullopt, true});
        return;
    }
    // The file runs ahead of the count by a few calls, so it is written
    // once every few calls and a restart never counts below what was spent.
    if (m_countFile.isKept() && m_calls >= m_callsWritten) {
        // The steps shrink towards the limit: with a limit of 5000, 0 calls spent writes 64, 4800
        // writes 4812 and 4990 writes 4991.
        const int ahead = std::clamp((limit - m_calls) / 16, 1, 64);
        const int written = std::min(limit, m_calls + ahead);
        if (!m_countFile.write({day, written})) {
            // A count that cannot be kept is not spent: a restart would
            // not know of it.
            ++m_callsRefused;
            then({std::nullopt, false});
            return;
        }
        m_callsWritten = written;
    }
    ++m_calls;
    ++m_callsSpent;
    then({m_calls, false});
}

int LocalSharedState::callsOn(const QDate& day, int limit) const
{
    // A count read from the file, or a limit lowered since, can leave m_calls above the limit,
    // hence the min.
    return day == m_day ? std::min(m_calls, limit) : 0;
}

std::optional<SharedToken> LocalSharedState::tokenNow() const
{
    if (m_token.value.isEmpty() || m_clock() >= m_token.validUntilMs)
        return std::nullopt;
    return m_token;
}

void LocalSharedState::token(Then<const std::optional<SharedToken>&> then)
{
    then(tokenNow());
}

void LocalSharedState::keepToken(const SharedToken& token)
{
    m_token = token;
}

void LocalSharedState::dropToken(const QByteArray& value)
{
    // The value is compared so that a late report about an old token leaves its replacement in
    // place.
    if (m_token.value == value)
        m_token = {};
}

QHash<qint64, qint64> LocalSharedState::firstSeenNow(const QList<qint64>& itemIds, qint64 nowMs)
{
    QHash<qint64, qint64> seen;
    for (const qint64 id : itemIds) {
        // Looking an id up also marks it as recently used, so ids that keep turning up are the
        // last to be forgotten.
        const qint64* first = m_seen.find(id);
        if (!first) {
            m_seen.insert(id, nowMs);
            seen.insert(id, nowMs);
        } else {
            seen.insert(id, *first);
        }
    }
    return seen;
}

void LocalSharedState::firstSeen(const QList<qint64>& itemIds, qint64 nowMs, QDeadlineTimer,
                                 Then<const QHash<qint64, qint64>&> then)
{
    then(firstSeenNow(itemIds, nowMs));
}

void LocalSharedState::noteSeen(const QHash<qint64, qint64>& seen)
{
    // These times replace any already held here.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        m_seen.insert(it.key(), it.value());
}

// A single instance holds its feed itself; a second copy here would only
// double the memory.
void LocalSharedState::feed(const QString&, Then<const std::optional<QByteArray>&> then)
{
    then(std::nullopt);
}

void LocalSharedState::keepFeed(const QString&, const QByteArray&) { }

SharedStateStatus LocalSharedState::status() const
{
    SharedStateStatus status;
    status.kind = QStringLiteral("memory");
    status.answersFound = m_answersFound;
    status.callsSpent = m_callsSpent;
    status.callsRefused = m_callsRefused;
    return status;
}

void LocalSharedState::close(QDeadlineTimer, Then<bool> then)
{
    then(true);
}

} // namespace quorvel::service

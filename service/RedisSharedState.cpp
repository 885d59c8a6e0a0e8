#include "RedisSharedState.h"

#include "SealedToken.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <array>

namespace quorvel::service {

namespace {

using Command = RedisConnection::Command;

// Every key carries the program's prefix, so the instances can share a
// Redis with others.
QByteArray prefixedKey(const char* kind, const QString& name)
{
    return QByteArrayLiteral("quorvel:") + kind + ':' + name.toUtf8();
}

QByteArray callsKey(const QDate& day)
{
    return prefixedKey("calls", day.toString(Qt::ISODate));
}

QByteArray settleKey(const QDate& day)
{
    return prefixedKey("calls-settle", day.toString(Qt::ISODate));
}

QByteArray askersKey(const QDate& day)
{
    return prefixedKey("askers", day.toString(Qt::ISODate));
}

const QByteArray kTokenKey = QByteArrayLiteral("quorvel:token");
constexpr qint64 kTokenCap = 64 * 1024;
// The askers' counts of a day are kept a day longer than the day itself.
constexpr int kAskersKeptSeconds = 2 * 24 * 3600;
// Round trips by time taken, for the metrics (ms).
constexpr std::array<double, 10> kLatencyBounds{1, 2, 5, 10, 25, 50, 100, 250, 500, 1000};

// Deletes KEYS[1] only while it still holds ARGV[1]: a claim that lapsed
// and was taken by another instance, or a token another instance renewed,
// stays.
const QByteArray kDeleteIfSame = QByteArrayLiteral(
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) else return 0 end");

// The answer KEYS[1] when it holds no more than ARGV[1] bytes; else 0 when
// another holds the claim KEYS[2]; else -1 when the asker ARGV[4] has had
// its share ARGV[5] of the day (counted in KEYS[3]); else 1, the claim now
// ARGV[2]'s for ARGV[3] ms and the call charged to the asker. One step, so
// that no answer comes and no claim goes between the look and the claim.
const QByteArray kAnswerOrClaim = QByteArrayLiteral(
    "local a = redis.call('getrange', KEYS[1], 0, ARGV[1]) "
    "if a ~= '' and #a <= tonumber(ARGV[1]) then return a end "
    "if redis.call('exists', KEYS[2]) == 1 then return 0 end "
    "if ARGV[4] ~= '' then "
    "  if tonumber(redis.call('hget', KEYS[3], ARGV[4]) or '0') >= tonumber(ARGV[5]) then return -1 end "
    "  redis.call('hincrby', KEYS[3], ARGV[4], 1) redis.call('expire', KEYS[3], ARGV[6]) "
    "end "
    "redis.call('set', KEYS[2], ARGV[2], 'PX', ARGV[3]) return 1");

// A count below what an instance knew (ARGV[1]) is a Redis that lost it
// (restarted without persistence, or evicted it): the count is put back
// and, while every instance puts back what it knows, nothing more is set
// aside for ARGV[2] ms (KEYS[2]). Used by the two scripts below.
#define QUORVEL_RESTORE_COUNT(known, settleMs)                                                                         \
    "local n = tonumber(redis.call('get', KEYS[1]) or '0') "                                                           \
    "if n < tonumber(" known ") then n = tonumber(" known ") redis.call('set', KEYS[1], n) "                           \
    "redis.call('set', KEYS[2], 1, 'PX', " settleMs ") end "

// Sets aside up to ARGV[1] of the day's ARGV[2] calls in KEYS[1], after
// putting back what this instance knew (ARGV[3]). Gives {calls set aside,
// the day's count, 1 while the count settles after a loss}. The count has
// no lifetime, so volatile-lru never evicts it; the count of two days
// before (KEYS[3]) goes instead.
const QByteArray kReserve = QByteArrayLiteral(QUORVEL_RESTORE_COUNT(
    "ARGV[3]", "ARGV[4]") "if redis.call('exists', KEYS[2]) == 1 then return {0, n, 1} end "
                          "local g = math.max(0, math.min(tonumber(ARGV[1]), tonumber(ARGV[2]) - n)) "
                          "n = n + g redis.call('set', KEYS[1], n) redis.call('del', KEYS[3]) return {g, n, 0}");

// What a new link says first: the count is at least what this instance
// knows (ARGV[1]). Gives the day's count.
const QByteArray kRestore = QByteArrayLiteral(QUORVEL_RESTORE_COUNT("ARGV[1]", "ARGV[2]") "return n");

#undef QUORVEL_RESTORE_COUNT

// Gives back ARGV[1] calls set aside and not spent, when the count still
// holds them (at least ARGV[2], what this instance knew).
const QByteArray kGiveBack = QByteArrayLiteral(
    "local n = tonumber(redis.call('get', KEYS[1]) or '0') "
    "if n >= tonumber(ARGV[2]) then n = n - tonumber(ARGV[1]) redis.call('set', KEYS[1], n) end return n");

// For each KEYS[i], the time ARGV[i + 1] unless one was kept before; kept
// ARGV[1] ms. One command for all the items of an answer.
const QByteArray kFirstSeen = QByteArrayLiteral(
    "local out = {} for i, k in ipairs(KEYS) do "
    "redis.call('set', k, ARGV[i + 1], 'NX', 'PX', ARGV[1]) out[i] = redis.call('get', k) end return out");

std::optional<qint64> numberOf(const RedisValue& value)
{
    if (value.isInteger())
        return value.integer;
    if (value.isText()) {
        bool ok = false;
        const qint64 number = value.text.toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace

RedisSharedState::RedisSharedState(RedisAddress address, Settings settings, MsClock clock, LogSink log)
    : m_link(std::move(address),
             [&settings] {
                 RedisConnection::Settings link;
                 link.connectMs = settings.timeoutMs;
                 link.stallMs = settings.timeoutMs;
                 link.replyByteCap = settings.answerCap + 64 * 1024;
                 return link;
             }())
    , m_settings(std::move(settings))
    , m_clock(std::move(clock))
    , m_log(std::move(log))
    , m_local(m_clock, m_settings.memory)
    , m_instance(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
    , m_countFile(m_settings.countFile)
    , m_decided(m_settings.memory.rememberedItems)
    , m_latencyCounts(kLatencyBounds.size() + 1, 0)
{
    m_steady.start();
    m_link.setStalledSink([this](const RedisFailure& failure) { wentAway(failure.reason); });
    m_link.setOpenedSink([this] { restoreCount(); });
    m_probe.setInterval(m_settings.retryMs);
    QObject::connect(&m_probe, &QTimer::timeout, [this] {
        if (!m_away) {
            m_probe.stop();
            return;
        }
        run({{QByteArrayLiteral("PING")}}, QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
    });
    if (const std::optional<CallCountFile::Known> known = m_countFile.read())
        m_lease.startFrom(known->day, known->calls);
}

RedisSharedState::~RedisSharedState()
{
    *m_alive = false;
}

void RedisSharedState::connectNow()
{
    run({{QByteArrayLiteral("PING")}}, QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
}

QByteArray RedisSharedState::realMs(qint64 clockMs) const
{
    return QByteArray::number(std::max<qint64>(qint64(double(clockMs) / m_settings.clockSpeed), 1));
}

void RedisSharedState::log(const QString& text) const
{
    if (m_log)
        m_log(QStringLiteral("%1 shared-state %2")
                  .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), text));
}

bool RedisSharedState::usable() const
{
    return !m_away || steadyMs() >= m_retryAt;
}

void RedisSharedState::run(const QList<Command>& commands, QDeadlineTimer deadline, Done done, qint64 replyCap)
{
    if (!usable() || deadline.hasExpired()) {
        done(nullptr);
        return;
    }
    // One attempt at a time while Redis is away: the others stay in memory.
    if (m_away)
        m_retryAt = steadyMs() + m_settings.retryMs;
    ++m_steps;
    QElapsedTimer took;
    took.start();
    const std::weak_ptr<bool> alive = m_alive;
    m_link.run(
        commands, deadline,
        [this, alive, took, done = std::move(done)](const Replies* replies, const RedisFailure* failure) {
            if (alive.expired())
                return;
            const double ms = double(took.nsecsElapsed()) / 1e6;
            const auto bucket = std::lower_bound(kLatencyBounds.cbegin(), kLatencyBounds.cend(), ms);
            ++m_latencyCounts[size_t(bucket - kLatencyBounds.cbegin())];
            m_latencySeconds += ms / 1000;
            if (failure)
                failed(*failure);
            else
                succeeded();
            done(replies);
        },
        replyCap);
}

void RedisSharedState::succeeded()
{
    if (m_away) {
        m_away = false;
        m_awayReason.clear();
        log(QStringLiteral("Redis back at %1: the state is shared again").arg(m_link.address().text()));
    } else if (!m_everShared) {
        log(QStringLiteral("shared with the other instances in Redis at %1").arg(m_link.address().text()));
    }
    m_everShared = true;
}

void RedisSharedState::failed(const RedisFailure& failure)
{
    static const QHash<RedisFailure::Kind, QString> kinds{
        {RedisFailure::Kind::Unreachable, QStringLiteral("unreachable")},
        {RedisFailure::Kind::TimedOut, QStringLiteral("late")},
        {RedisFailure::Kind::Stalled, QStringLiteral("stalled")},
        {RedisFailure::Kind::Refused, QStringLiteral("refused")},
        {RedisFailure::Kind::Malformed, QStringLiteral("malformed")},
        {RedisFailure::Kind::Overloaded, QStringLiteral("overloaded")}};
    ++m_failures[kinds.value(failure.kind)];
    // A step that ran out of its search's time says nothing of Redis.
    if (failure.kind == RedisFailure::Kind::TimedOut)
        return;
    wentAway(failure.reason);
}

void RedisSharedState::untrusted(const QString& what)
{
    ++m_failures[QStringLiteral("untrusted")];
    m_link.close({RedisFailure::Kind::Malformed, what});
    wentAway(what);
}

void RedisSharedState::wentAway(const QString& why)
{
    m_retryAt = steadyMs() + m_settings.retryMs;
    if (m_away && why == m_awayReason)
        return;
    const bool already = m_away;
    m_away = true;
    m_awayReason = why;
    if (!m_probe.isActive())
        m_probe.start();
    if (already)
        log(QStringLiteral("Redis still unreachable at %1, now: %2").arg(m_link.address().text(), why));
    else
        log(QStringLiteral("Redis unreachable at %1 (%2): this instance goes on alone until it is back")
                .arg(m_link.address().text(), why));
}

void RedisSharedState::answerOrClaim(const QString& key, const QString& claimName, qint64 forMs, const Asker& asker,
                                     QDeadlineTimer deadline, Then<const Sought&> then)
{
    // An answer this instance kept, in Redis or alone while Redis was away,
    // is read from its memory while it is fresh: no round trip for it.
    if (std::optional<QByteArray> kept = m_local.answer(key)) {
        ++m_answersFound;
        then({std::move(kept), false, false});
        return;
    }
    const bool counted = !asker.key.isEmpty() && asker.dailyShare > 0;
    const QDate day = QDateTime::fromMSecsSinceEpoch(m_clock(), Qt::UTC).date();
    run({{QByteArrayLiteral("EVAL"), kAnswerOrClaim, "3", prefixedKey("answer", key), prefixedKey("claim", claimName),
          askersKey(day), QByteArray::number(m_settings.answerCap), m_instance,
          QByteArray::number(std::max<qint64>(forMs, 1)), counted ? asker.key.toUtf8() : QByteArray(),
          QByteArray::number(asker.dailyShare), QByteArray::number(kAskersKeptSeconds)}},
        deadline, [this, key, claimName, forMs, asker, then](const Replies* replies) {
            if (!replies) {
                const Sought alone = m_local.answerOrClaimNow(key, claimName, forMs, asker);
                m_callsRefused += alone.overShare ? 1 : 0;
                then(alone);
                return;
            }
            const RedisValue& reply = replies->front();
            if (reply.isText() && !reply.text.isEmpty() && reply.text.size() <= m_settings.answerCap) {
                ++m_answersFound;
                then({reply.text, false, false});
                return;
            }
            const std::optional<qint64> outcome = numberOf(reply);
            if (reply.isText() || !outcome || *outcome < -1 || *outcome > 1) {
                untrusted(QStringLiteral("an answer look-up that cannot be right"));
                then(m_local.answerOrClaimNow(key, claimName, forMs, asker));
                return;
            }
            m_callsRefused += *outcome == -1 ? 1 : 0;
            then({std::nullopt, *outcome == 1, *outcome == -1});
        });
}

void RedisSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName)
{
    m_local.keepAnswer(key, body, forMs, claimName);
    run({{QByteArrayLiteral("SET"), prefixedKey("answer", key), body, "PX", realMs(forMs)}, releasing(claimName)},
        QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
}

RedisConnection::Command RedisSharedState::releasing(const QString& name) const
{
    return {QByteArrayLiteral("EVAL"), kDeleteIfSame, "1", prefixedKey("claim", name), m_instance};
}

void RedisSharedState::claim(const QString& name, qint64 forMs, Then<bool> then)
{
    run({{QByteArrayLiteral("SET"), prefixedKey("claim", name), m_instance, "NX", "PX",
          QByteArray::number(std::max<qint64>(forMs, 1))}},
        QDeadlineTimer(m_settings.timeoutMs), [this, name, forMs, then](const Replies* replies) {
            if (!replies) {
                then(m_local.claimNow(name, forMs));
                return;
            }
            const RedisValue& reply = replies->front();
            if (reply.kind != RedisValue::Kind::Status && reply.kind != RedisValue::Kind::Nil) {
                untrusted(QStringLiteral("a claim that cannot be right"));
                then(m_local.claimNow(name, forMs));
                return;
            }
            then(reply.kind == RedisValue::Kind::Status);
        });
}

void RedisSharedState::release(const QString& name)
{
    m_local.release(name);
    run({releasing(name)}, QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
}

void RedisSharedState::spendCall(const QDate& day, int limit, Then<const Spending&> then)
{
    m_waitingForLease.append(std::move(then));
    serveSpending(day, limit);
}

void RedisSharedState::serveSpending(const QDate& day, int limit)
{
    while (!m_waitingForLease.isEmpty()) {
        if (const std::optional<int> calls = m_lease.take(day, steadyMs())) {
            ++m_callsSpent;
            m_waitingForLease.takeFirst()({calls, false});
            continue;
        }
        if (m_lease.spent(day, limit)) {
            ++m_callsRefused;
            m_waitingForLease.takeFirst()({std::nullopt, true});
            continue;
        }
        if (m_reserving)
            return;
        if (!usable() || steadyMs() < m_settlingUntil) {
            // Alone with nothing set aside: no call is made that the others
            // could not know of.
            const QList<Then<const Spending&>> refused = std::exchange(m_waitingForLease, {});
            m_callsRefused += quint64(refused.size());
            for (const auto& then : refused)
                then({std::nullopt, false});
            return;
        }
        reserve(day, limit);
        return;
    }
}

void RedisSharedState::restoreCount()
{
    const QDate day = m_lease.day();
    if (!day.isValid() || m_lease.known() <= 0)
        return;
    // Sent on the new link before anything else, in the same round trip.
    m_link.run({{QByteArrayLiteral("EVAL"), kRestore, "2", callsKey(day), settleKey(day),
                 QByteArray::number(m_lease.known()), QByteArray::number(2 * m_settings.retryMs)}},
               QDeadlineTimer(m_settings.timeoutMs), [](const Replies*, const RedisFailure*) {});
}

void RedisSharedState::reserve(const QDate& day, int limit)
{
    const int asked = m_lease.wanted(day, limit, steadyMs());
    m_reserving = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_link.run({{QByteArrayLiteral("EVAL"), kReserve, "3", callsKey(day), settleKey(day), callsKey(day.addDays(-2)),
                 QByteArray::number(asked), QByteArray::number(limit), QByteArray::number(m_lease.known()),
                 QByteArray::number(2 * m_settings.retryMs)}},
               QDeadlineTimer(m_settings.timeoutMs),
               [this, alive, day, limit, asked](const Replies* replies, const RedisFailure* failure) {
                   if (alive.expired())
                       return;
                   m_reserving = false;
                   ++m_steps;
                   if (failure) {
                       // A request that went unanswered may still have been
                       // carried out: those calls stay set aside in Redis,
                       // unspent. They are not added to what this instance
                       // knows, which would read as a count Redis lost.
                       failed(*failure);
                       if (failure->kind == RedisFailure::Kind::TimedOut)
                           wentAway(failure->reason);
                   } else {
                       const RedisValue& reply = replies->front();
                       const bool readable = reply.kind == RedisValue::Kind::Array && reply.elements.size() == 3
                                             && std::all_of(reply.elements.cbegin(), reply.elements.cend(),
                                                            [](const RedisValue& part) { return part.isInteger(); });
                       const bool settling = readable && reply.elements[2].integer == 1;
                       if (!readable
                           || !m_lease.granted(day, asked, reply.elements[0].integer, reply.elements[1].integer, limit,
                                               settling)) {
                           untrusted(QStringLiteral("a count of the day's calls that cannot be right"));
                       } else {
                           succeeded();
                           m_countFile.write({day, m_lease.known()});
                           if (settling)
                               m_settlingUntil = steadyMs() + m_settings.retryMs;
                       }
                   }
                   serveSpending(day, limit);
               });
}

int RedisSharedState::callsOn(const QDate& day, int limit) const
{
    return std::min(m_lease.counted(day), limit);
}

void RedisSharedState::token(Then<const std::optional<SharedToken>&> then)
{
    if (m_settings.tokenKey.isEmpty()) {
        then(m_local.tokenNow());
        return;
    }
    run({{QByteArrayLiteral("GETRANGE"), kTokenKey, "0", QByteArray::number(kTokenCap)},
         {QByteArrayLiteral("PTTL"), kTokenKey}},
        QDeadlineTimer(m_settings.timeoutMs), [this, then](const Replies* replies) {
            if (!replies) {
                then(m_local.tokenNow());
                return;
            }
            const QByteArray sealed = replies->at(0).isText() ? replies->at(0).text : QByteArray();
            const qint64 leftMs = numberOf(replies->at(1)).value_or(0);
            if (sealed.isEmpty() || leftMs <= 0) {
                then(std::nullopt);
                return;
            }
            // A token that does not open with the key, or would not be a
            // header value, is no token: a fresh one is asked for.
            const std::optional<QByteArray> value = openToken(sealed, m_settings.tokenKey);
            if (!value) {
                then(std::nullopt);
                return;
            }
            m_tokenPlain = *value;
            m_tokenSealed = sealed;
            then(SharedToken{*value, m_clock() + qint64(double(leftMs) * m_settings.clockSpeed)});
        });
}

void RedisSharedState::keepToken(const SharedToken& token)
{
    m_local.keepToken(token);
    const qint64 leftMs = token.validUntilMs - m_clock();
    if (m_settings.tokenKey.isEmpty() || leftMs <= 0)
        return;
    m_tokenPlain = token.value;
    m_tokenSealed = sealToken(token.value, m_settings.tokenKey);
    run({{QByteArrayLiteral("SET"), kTokenKey, m_tokenSealed, "PX", realMs(leftMs)}},
        QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
}

void RedisSharedState::dropToken(const QByteArray& value)
{
    m_local.dropToken(value);
    if (m_settings.tokenKey.isEmpty() || value != m_tokenPlain)
        return;
    run({{QByteArrayLiteral("EVAL"), kDeleteIfSame, "1", kTokenKey, m_tokenSealed}},
        QDeadlineTimer(m_settings.timeoutMs), [](const Replies*) {});
}

void RedisSharedState::firstSeen(const QList<qint64>& itemIds, qint64 nowMs, QDeadlineTimer deadline,
                                 Then<const QHash<qint64, qint64>&> then)
{
    // Sightings Redis decided before are not asked again.
    QHash<qint64, qint64> seen;
    QList<qint64> unknown;
    for (const qint64 id : itemIds) {
        if (const qint64* decided = m_decided.find(id))
            seen.insert(id, *decided);
        else
            unknown.append(id);
    }
    if (unknown.isEmpty()) {
        then(seen);
        return;
    }
    // What this instance saw first is what it proposes, so a sighting made
    // while Redis was away keeps its time once Redis is back.
    const QHash<qint64, qint64> proposed = m_local.firstSeenNow(unknown, nowMs);
    Command command{QByteArrayLiteral("EVAL"), kFirstSeen, QByteArray::number(unknown.size())};
    for (const qint64 id : unknown)
        command.append(prefixedKey("seen", QString::number(id)));
    command.append(realMs(m_settings.seenForMs));
    for (const qint64 id : unknown)
        command.append(QByteArray::number(proposed.value(id, nowMs)));
    run({command}, deadline, [this, unknown, proposed, seen, nowMs, then](const Replies* replies) mutable {
        const RedisValue* reply = replies ? &replies->front() : nullptr;
        if (reply && (reply->kind != RedisValue::Kind::Array || qsizetype(reply->elements.size()) != unknown.size())) {
            untrusted(QStringLiteral("first sightings that cannot be right"));
            reply = nullptr;
        }
        QHash<qint64, qint64> decided;
        for (qsizetype i = 0; i < unknown.size(); ++i) {
            const qint64 id = unknown[i];
            const std::optional<qint64> first = reply ? numberOf(reply->elements[size_t(i)]) : std::nullopt;
            const qint64 when = first.value_or(proposed.value(id, nowMs));
            seen.insert(id, when);
            if (first) {
                decided.insert(id, when);
                m_decided.insert(id, when);
            }
        }
        m_local.noteSeen(decided);
        then(seen);
    });
}

void RedisSharedState::feed(const QString& version, Then<const std::optional<QByteArray>&> then)
{
    // GETRANGE reads at most cap + 1 bytes, so an oversized value is known
    // without reading it whole.
    run(
        {{QByteArrayLiteral("GETRANGE"), prefixedKey("feed", version), "0", QByteArray::number(m_settings.feedCap)}},
        QDeadlineTimer(std::max(m_settings.timeoutMs, 10000)),
        [this, then](const Replies* replies) {
            const QByteArray value = replies && replies->front().isText() ? replies->front().text : QByteArray();
            if (value.isEmpty() || value.size() > m_settings.feedCap)
                then(std::nullopt);
            else
                then(value);
        },
        m_settings.feedCap + 1024);
}

void RedisSharedState::keepFeed(const QString& version, const QByteArray& archive)
{
    if (archive.size() <= m_settings.feedCap)
        run({{QByteArrayLiteral("SET"), prefixedKey("feed", version), archive, "PX", realMs(m_settings.feedForMs)}},
            QDeadlineTimer(std::max(m_settings.timeoutMs, 10000)), [](const Replies*) {});
}

SharedStateStatus RedisSharedState::status() const
{
    SharedStateStatus status;
    status.kind = QStringLiteral("redis");
    status.shared = m_everShared && !m_away;
    status.reason = m_away ? m_awayReason : (m_everShared ? QString() : QStringLiteral("not reached yet"));
    status.answersFound = m_answersFound;
    status.callsSpent = m_callsSpent;
    status.callsRefused = m_callsRefused;
    status.redisSteps = m_steps;
    status.redisFailures = m_failures;
    quint64 below = 0;
    for (size_t i = 0; i < kLatencyBounds.size(); ++i) {
        below += m_latencyCounts[i];
        status.redisLatency.append({kLatencyBounds[i], below});
    }
    status.redisLatency.append({qInf(), below + m_latencyCounts.back()});
    status.redisSecondsTotal = m_latencySeconds;
    return status;
}

void RedisSharedState::close(QDeadlineTimer deadline, Then<bool> then)
{
    const QDate day = m_lease.day();
    const int unspent = m_lease.left();
    if (unspent <= 0 || !usable()) {
        then(true);
        return;
    }
    const int known = m_lease.known();
    run({{QByteArrayLiteral("EVAL"), kGiveBack, "1", callsKey(day), QByteArray::number(unspent),
          QByteArray::number(known)}},
        deadline, [this, day, then](const Replies* replies) {
            if (replies) {
                m_lease.gaveBack(day);
                m_countFile.write({day, m_lease.known()});
            }
            then(replies != nullptr);
        });
}

} // namespace quorvel::service

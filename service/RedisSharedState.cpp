#include "RedisSharedState.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>
#include <algorithm>
#include <hiredis/hiredis.h>
#include <limits>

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

const QByteArray kTokenKey = QByteArrayLiteral("quorvel:token");
constexpr qint64 kTokenCap = 64 * 1024;
// The count of a day is kept a day longer than the day itself.
constexpr int kCallsKeptSeconds = 2 * 24 * 3600;

// Deletes KEYS[1] only while it still holds ARGV[1]: a claim that lapsed
// and was taken by another instance, or a token another instance renewed,
// stays.
const QByteArray kDeleteIfSame = QByteArrayLiteral(
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) else return 0 end");

// The answer KEYS[1] when it holds no more than ARGV[1] bytes; else 1 when
// the claim KEYS[2] was free and is now ARGV[2]'s for ARGV[3] ms, 0 when
// another holds it. One step, so that no answer comes and no claim goes
// between the look and the claim.
const QByteArray kAnswerOrClaim = QByteArrayLiteral(
    "local a = redis.call('getrange', KEYS[1], 0, ARGV[1]) "
    "if a ~= '' and #a <= tonumber(ARGV[1]) then return a end "
    "if redis.call('set', KEYS[2], ARGV[2], 'NX', 'PX', ARGV[3]) then return 1 end return 0");

// The day's count becomes at least ARGV[2], after ARGV[1] calls are added.
const QByteArray kMergeCount = QByteArrayLiteral(
    "local n = math.max(tonumber(redis.call('get', KEYS[1]) or '0') + tonumber(ARGV[1]), tonumber(ARGV[2])) "
    "redis.call('set', KEYS[1], n, 'EX', ARGV[3]) return n");

qint64 steadyMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

std::optional<qint64> replyNumber(const RedisConnection::Reply& reply)
{
    if (reply->type == REDIS_REPLY_INTEGER)
        return reply->integer;
    if (reply->type == REDIS_REPLY_STRING) {
        bool ok = false;
        const qint64 value = QByteArray(reply->str, qsizetype(reply->len)).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

QByteArray replyText(const RedisConnection::Reply& reply)
{
    return reply->type == REDIS_REPLY_STRING ? QByteArray(reply->str, qsizetype(reply->len)) : QByteArray();
}

} // namespace

RedisSharedState::RedisSharedState(RedisAddress address, Settings settings, MsClock clock, LogSink log)
    : m_link(std::move(address), settings.timeoutMs)
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_log(std::move(log))
    , m_local(m_clock)
    , m_instance(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
}

void RedisSharedState::connectNow()
{
    run({});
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

std::optional<RedisSharedState::Replies> RedisSharedState::run(const QList<Command>& commands)
{
    QString error;
    if (!m_link.isOpen() && (steadyMs() < m_retryAt || !connect(&error))) {
        if (!error.isEmpty())
            wentAway(error);
        return std::nullopt;
    }
    if (commands.isEmpty())
        return Replies();
    std::optional<Replies> replies = m_link.run(commands, &error);
    // A Redis that restarted closed the old link: a new one is tried at once.
    if (!replies && m_link.closedByServer() && connect(&error))
        replies = m_link.run(commands, &error);
    if (!replies)
        wentAway(error);
    return replies;
}

bool RedisSharedState::connect(QString* error)
{
    if (!m_link.open(error))
        return false;
    if (!m_everConnected && !m_alone)
        log(QStringLiteral("shared with the other instances in Redis at %1").arg(m_link.address().text()));
    m_everConnected = true;
    if (m_alone) {
        m_alone = false;
        log(QStringLiteral("Redis back at %1: the state is shared again").arg(m_link.address().text()));
    }
    // The calls spent alone count in the shared budget, and a Redis that
    // lost the day's count (restarted without persistence) gets at least
    // what this instance last knew.
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_clock(), Qt::UTC).date();
    const int spent = m_aloneDay == today ? std::exchange(m_spentAlone, 0) : 0;
    const int known = m_local.callsOn(today, std::numeric_limits<int>::max());
    if (known == 0)
        return true;
    return m_link
        .run({{QByteArrayLiteral("EVAL"), kMergeCount, "1", callsKey(today), QByteArray::number(spent),
               QByteArray::number(known), QByteArray::number(kCallsKeptSeconds)}},
             error)
        .has_value();
}

void RedisSharedState::wentAway(const QString& why)
{
    m_link.close();
    m_retryAt = steadyMs() + m_settings.retryMs;
    if (m_alone)
        return;
    m_alone = true;
    log(QStringLiteral("Redis unreachable at %1 (%2): this instance goes on alone until it is back")
            .arg(m_link.address().text(), why));
}

std::optional<QByteArray> RedisSharedState::bounded(const QByteArray& key, qint64 cap)
{
    // GETRANGE reads at most cap + 1 bytes, so an oversized value is known
    // without reading it whole.
    const std::optional<Replies> replies = run({{QByteArrayLiteral("GETRANGE"), key, "0", QByteArray::number(cap)}});
    if (!replies)
        return std::nullopt;
    QByteArray value = replyText(replies->front());
    if (value.isEmpty() || value.size() > cap)
        return std::nullopt;
    return value;
}

SharedState::Sought RedisSharedState::answerOrClaim(const QString& key, const QString& claimName, qint64 forMs)
{
    // An answer this instance kept, in Redis or alone while Redis was away,
    // is read from its memory while it is fresh: no round trip for it.
    if (std::optional<QByteArray> kept = m_local.answer(key))
        return {std::move(kept), false};
    const std::optional<Replies> replies = run(
        {{QByteArrayLiteral("EVAL"), kAnswerOrClaim, "2", prefixedKey("answer", key), prefixedKey("claim", claimName),
          QByteArray::number(m_settings.answerCap), m_instance, QByteArray::number(std::max<qint64>(forMs, 1))}});
    if (!replies)
        return m_local.answerOrClaim(key, claimName, forMs);
    const RedisConnection::Reply& reply = replies->front();
    // The script never gives back more than the cap.
    if (reply->type == REDIS_REPLY_STRING)
        return {replyText(reply), false};
    return {std::nullopt, replyNumber(reply).value_or(0) == 1};
}

void RedisSharedState::keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName)
{
    m_local.release(claimName);
    m_local.keepAnswer(key, body, forMs);
    run({{QByteArrayLiteral("SET"), prefixedKey("answer", key), body, "PX", realMs(forMs)}, releasing(claimName)});
}

RedisConnection::Command RedisSharedState::releasing(const QString& name) const
{
    return {QByteArrayLiteral("EVAL"), kDeleteIfSame, "1", prefixedKey("claim", name), m_instance};
}

bool RedisSharedState::claim(const QString& name, qint64 forMs)
{
    const std::optional<Replies> replies = run({{QByteArrayLiteral("SET"), prefixedKey("claim", name), m_instance, "NX",
                                                 "PX", QByteArray::number(std::max<qint64>(forMs, 1))}});
    if (!replies)
        return m_local.claim(name, forMs);
    return replies->front()->type == REDIS_REPLY_STATUS;
}

void RedisSharedState::release(const QString& name)
{
    m_local.release(name);
    run({releasing(name)});
}

std::optional<int> RedisSharedState::spendCall(const QDate& day, int limit)
{
    const QByteArray key = callsKey(day);
    const std::optional<Replies> replies = run(
        {{QByteArrayLiteral("INCR"), key}, {QByteArrayLiteral("EXPIRE"), key, QByteArray::number(kCallsKeptSeconds)}});
    const std::optional<qint64> count = replies ? replyNumber(replies->front()) : std::nullopt;
    if (count) {
        const int calls = int(std::clamp<qint64>(*count, 0, limit));
        m_local.noteCalls(day, calls);
        return *count <= limit ? std::optional<int>(calls) : std::nullopt;
    }
    const std::optional<int> alone = m_local.spendCall(day, limit);
    if (!alone)
        return std::nullopt;
    if (m_aloneDay != day) {
        m_aloneDay = day;
        m_spentAlone = 0;
    }
    ++m_spentAlone;
    return alone;
}

int RedisSharedState::callsOn(const QDate& day, int limit)
{
    const std::optional<Replies> replies = run({{QByteArrayLiteral("GET"), callsKey(day)}});
    if (!replies)
        return m_local.callsOn(day, limit);
    const int calls = int(std::clamp<qint64>(replyNumber(replies->front()).value_or(0), 0, limit));
    m_local.noteCalls(day, calls);
    return calls;
}

std::optional<SharedToken> RedisSharedState::token()
{
    const std::optional<Replies> replies = run(
        {{QByteArrayLiteral("GETRANGE"), kTokenKey, "0", QByteArray::number(kTokenCap)},
         {QByteArrayLiteral("PTTL"), kTokenKey}});
    if (!replies)
        return m_local.token();
    const QByteArray value = replyText(replies->at(0));
    const qint64 leftMs = replyNumber(replies->at(1)).value_or(0);
    if (value.isEmpty() || value.size() > kTokenCap || leftMs <= 0)
        return std::nullopt;
    return SharedToken{value, m_clock() + qint64(double(leftMs) * m_settings.clockSpeed)};
}

void RedisSharedState::keepToken(const SharedToken& token)
{
    m_local.keepToken(token);
    const qint64 leftMs = token.validUntilMs - m_clock();
    if (leftMs > 0)
        run({{QByteArrayLiteral("SET"), kTokenKey, token.value, "PX", realMs(leftMs)}});
}

void RedisSharedState::dropToken(const QByteArray& value)
{
    m_local.dropToken(value);
    run({{QByteArrayLiteral("EVAL"), kDeleteIfSame, "1", kTokenKey, value}});
}

QHash<qint64, qint64> RedisSharedState::firstSeen(const QList<qint64>& itemIds, qint64 nowMs)
{
    // What this instance saw first is what it proposes, so a sighting made
    // while Redis was away keeps its time once Redis is back.
    const QHash<qint64, qint64> proposed = m_local.firstSeen(itemIds, nowMs);
    QList<Command> commands;
    for (const qint64 id : itemIds) {
        const QByteArray key = prefixedKey("seen", QString::number(id));
        commands.append({QByteArrayLiteral("SET"), key, QByteArray::number(proposed.value(id, nowMs)), "NX", "PX",
                         realMs(m_settings.seenForMs)});
        commands.append({QByteArrayLiteral("GET"), key});
    }
    const std::optional<Replies> replies = run(commands);
    if (!replies)
        return proposed;
    QHash<qint64, qint64> seen;
    for (qsizetype i = 0; i < itemIds.size(); ++i)
        seen.insert(itemIds[i],
                    replyNumber(replies->at(size_t(2 * i + 1))).value_or(proposed.value(itemIds[i], nowMs)));
    m_local.noteSeen(seen);
    return seen;
}

std::optional<QByteArray> RedisSharedState::feed(const QString& version)
{
    return bounded(prefixedKey("feed", version), m_settings.feedCap);
}

void RedisSharedState::keepFeed(const QString& version, const QByteArray& archive)
{
    if (archive.size() <= m_settings.feedCap)
        run({{QByteArrayLiteral("SET"), prefixedKey("feed", version), archive, "PX", realMs(m_settings.feedForMs)}});
}

} // namespace quorvel::service

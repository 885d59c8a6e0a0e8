#pragma once

#include <QByteArray>
#include <QDate>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace quorvel::service {

// The application token of the marketplace, valid until the given moment
// (UTC milliseconds).
struct SharedToken
{
    QByteArray value;
    qint64 validUntilMs = 0;
};

// Who asks for a search, and how many of the day's marketplace calls one
// asker may cause: no one install (known by its address) can spend the
// budget of all.
struct Asker
{
    QString key; // empty: not counted
    int dailyShare = 0;
};

// How the store is doing, for the health and metrics pages.
struct SharedStateStatus
{
    QString kind; // "memory" or "redis"
    bool shared = false; // with the other instances, now
    QString reason; // why not, when it should be
    quint64 answersFound = 0; // answers kept by any instance, taken
    quint64 callsSpent = 0; // calls this instance counted
    quint64 callsRefused = 0; // over the day's budget or an asker's share
    quint64 redisSteps = 0;
    QHash<QString, quint64> redisFailures; // by kind
    // Redis round trips by how long they took: the counts at or below
    // each bound (ms), the last bound being every step.
    QList<QPair<double, quint64>> redisLatency;
    double redisSecondsTotal = 0;
};

// What the instances of the bridge share so that together they act as one
// client of the marketplace: answers of identical calls, the day's budget of
// calls, the application token, when each listing was first seen, and the
// category feed by the tree's version. One instance alone keeps it in its
// own memory; several keep it in Redis.
//
// Nothing here waits: every question is answered through its callback,
// exactly once, on the caller's thread, at once from memory or later from
// Redis, and never after its deadline (whatever Redis cannot answer in time
// is answered from this instance's own memory). A callback may come before
// the call returns. Callbacks are never called once the state is gone.
class SharedState
{
public:
    template <typename T>
    using Then = std::function<void(T)>;

    virtual ~SharedState() = default;

    // The deadline a search's own steps share: past it, they are answered
    // from memory at once.
    virtual QDeadlineTimer searchDeadline() const { return QDeadlineTimer(QDeadlineTimer::Forever); }

    // What looking for a call's answer gave: the answer an instance kept,
    // while it is fresh; else whether the caller now holds the call's claim,
    // or whether the asker has had its share of the day's calls.
    struct Sought
    {
        std::optional<QByteArray> answer;
        bool claimed = false;
        bool overShare = false;
    };
    // The answer kept under `key`, or, when there is none, claim(`claimName`,
    // `forMs`) charged to the asker, as one step: no answer can be kept, nor
    // its claim released, between the two. Past its share, the asker gets
    // no claim.
    virtual void answerOrClaim(const QString& key, const QString& claimName, qint64 forMs, const Asker& asker,
                               QDeadlineTimer deadline, Then<const Sought&> then) = 0;
    // Keeps the answer for `forMs` and releases the claim of the call that
    // brought it.
    virtual void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName) = 0;

    // True when the caller may do the work named `name` (a marketplace call,
    // renewing the token) because no instance is doing it; the claim lapses
    // after `forMs` of real time (a call's time-out) unless released before.
    // Other lifetimes here are on the service's clock.
    virtual void claim(const QString& name, qint64 forMs, Then<bool> then) = 0;
    virtual void release(const QString& name) = 0;

    // What spending a call gave: the day's count with it, or why not.
    struct Spending
    {
        std::optional<int> calls;
        // Without calls: true when the day's budget is spent, false when it
        // cannot be counted safely now (the call is not made either way).
        bool budgetSpent = false;
    };
    // Counts one call against the day's budget (the caller's day: the
    // marketplace's) when `limit` allows it; nothing counted when it does not.
    virtual void spendCall(const QDate& day, int limit, Then<const Spending&> then) = 0;
    // Calls counted on `day` as far as this instance knows now, at most the
    // limit.
    virtual int callsOn(const QDate& day, int limit) const = 0;

    virtual void token(Then<const std::optional<SharedToken>&> then) = 0;
    virtual void keepToken(const SharedToken& token) = 0;
    // Forgets the token if it is still `value` (a refused one), not one
    // another instance has put in its place since.
    virtual void dropToken(const QByteArray& value) = 0;

    // For each item, when the first instance saw it; an item seen now for
    // the first time anywhere gets `nowMs`.
    virtual void firstSeen(const QList<qint64>& itemIds, qint64 nowMs, QDeadlineTimer deadline,
                           Then<const QHash<qint64, qint64>&> then) = 0;

    // The category feed made from the tree of `version` ("tree id:version").
    virtual void feed(const QString& version, Then<const std::optional<QByteArray>&> then) = 0;
    virtual void keepFeed(const QString& version, const QByteArray& archive) = 0;

    virtual SharedStateStatus status() const = 0;
    // Before the instance stops: gives back what it holds and will not use
    // (calls set aside for it); `then` comes when done, within `deadline`.
    virtual void close(QDeadlineTimer deadline, Then<bool> then) = 0;
};

} // namespace quorvel::service

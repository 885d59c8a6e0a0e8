#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel::service {

// The application token of the marketplace, valid until the given moment
// (UTC milliseconds).
struct SharedToken
{
    QByteArray value;
    qint64 validUntilMs = 0;
};

// What the instances of the bridge share so that together they act as one
// client of the marketplace: answers of identical calls, the day's budget of
// calls, the application token, when each listing was first seen, and the
// category feed by the tree's version. One instance alone keeps it in its
// own memory; several keep it in Redis. Every call returns promptly: a store
// that cannot answer in time is answered from the instance's own memory.
class SharedState
{
public:
    virtual ~SharedState() = default;

    // What looking for a call's answer gave: the answer an instance kept,
    // while it is fresh; else whether the caller now holds the call's claim.
    struct Sought
    {
        std::optional<QByteArray> answer;
        bool claimed = false;
    };
    // The answer kept under `key`, or, when there is none, claim(`claimName`,
    // `forMs`), as one step: no answer can be kept, nor its claim released,
    // between the two.
    virtual Sought answerOrClaim(const QString& key, const QString& claimName, qint64 forMs) = 0;
    // Keeps the answer for `forMs` and releases the claim of the call that
    // brought it.
    virtual void keepAnswer(const QString& key, const QByteArray& body, qint64 forMs, const QString& claimName) = 0;

    // True when the caller may do the work named `name` (a marketplace call,
    // renewing the token) because no instance is doing it; the claim lapses
    // after `forMs` of real time (a call's time-out) unless released before.
    // Other lifetimes here are on the service's clock.
    virtual bool claim(const QString& name, qint64 forMs) = 0;
    virtual void release(const QString& name) = 0;

    // Counts one call against the day's budget (the caller's day: the marketplace's) when `limit`
    // allows it, and gives the day's count with it; nothing, and nothing
    // counted, when the budget is spent.
    virtual std::optional<int> spendCall(const QDate& day, int limit) = 0;
    // Calls counted on `day`, at most the limit.
    virtual int callsOn(const QDate& day, int limit) = 0;

    virtual std::optional<SharedToken> token() = 0;
    virtual void keepToken(const SharedToken& token) = 0;
    // Forgets the token if it is still `value` (a refused one), not one
    // another instance has put in its place since.
    virtual void dropToken(const QByteArray& value) = 0;

    // For each item, when the first instance saw it; an item seen now for
    // the first time anywhere gets `nowMs`.
    virtual QHash<qint64, qint64> firstSeen(const QList<qint64>& itemIds, qint64 nowMs) = 0;

    // The category feed made from the tree of `version` ("tree id:version").
    virtual std::optional<QByteArray> feed(const QString& version) = 0;
    virtual void keepFeed(const QString& version, const QByteArray& archive) = 0;
};

} // namespace quorvel::service

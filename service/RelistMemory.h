#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace quorvel::service {

// Lots the service has seen, by seller and title, for listings the
// marketplace gives no first-listing date: a lot listed under a new item id
// by the same seller with the same words, starting after the one seen
// before ended and within 30 days of it, takes the first one's time. Two
// such lots running at once are two lots (wholesale sellers list the same
// lot several times). Kept in memory, at most kKept lots; the oldest half
// goes when it is full.
class RelistMemory
{
public:
    static constexpr qint64 kRememberedMs = 30LL * 24 * 3600 * 1000;
    static constexpr qsizetype kKept = 100000;

    // The origin time of the lot (its own start when none like it was seen),
    // noting it for later ones.
    qint64 originOf(const QString& seller, const QByteArray& titleWords, qint64 itemId, qint64 startMs, qint64 endMs,
                    qint64 nowMs);

    qsizetype size() const { return m_lots.size(); }

private:
    struct Seen
    {
        qint64 itemId;
        qint64 originMs;
        qint64 endMs;
        qint64 lastSeenMs;
    };
    void forgetOldest(qint64 nowMs);

    QHash<QByteArray, Seen> m_lots;
};

} // namespace quorvel::service

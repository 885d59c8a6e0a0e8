/*
 * Gives a listing the start time of the first lot in its chain of relists, keeping one entry per
 * seller and title that sightings refresh and a full table thins out.
 */
#include "RelistMemory.h"

#include <algorithm>
#include <vector>

namespace quorvel::service {

qint64 RelistMemory::originOf(const QString& seller, const QByteArray& titleWords, qint64 itemId, qint64 startMs,
                              qint64 endMs, qint64 nowMs)
{
    if (seller.isEmpty())
        return startMs;
    // A relist may go up the moment the lot before ends.
    constexpr qint64 kSlackMs = 60 * 1000;
    const QByteArray key = seller.toLower().toUtf8() + '\n' + titleWords;
    const auto seen = m_lots.find(key);
    // The 30 days run from the last sighting. A stale entry is overwritten in place, so only a new
    // key needs room.
    if (seen == m_lots.end() || nowMs - seen->lastSeenMs > kRememberedMs) {
        if (seen == m_lots.end() && m_lots.size() >= kKept)
            forgetOldest(nowMs);
        m_lots.insert(key, {itemId, startMs, endMs, nowMs});
        return startMs;
    }
    seen->lastSeenMs = nowMs;
    if (seen->itemId == itemId)
        return seen->originMs;
    // A lot ending at 10:00:00 is continued by one starting from 09:59:00 on; an earlier start
    // gets its own time back.
    if (startMs + kSlackMs >= seen->endMs) {
        // Listed again after the one before ended: the next relist of it
        // follows this one.
        seen->itemId = itemId;
        seen->endMs = endMs;
        return seen->originMs;
    }
    return startMs;
}

void RelistMemory::forgetOldest(qint64 nowMs)
{
    std::vector<qint64> times;
    times.reserve(size_t(m_lots.size()));
    for (const Seen& seen : std::as_const(m_lots))
        times.push_back(seen.lastSeenMs);
    auto middle = times.begin() + qsizetype(times.size()) / 2;
    std::nth_element(times.begin(), middle, times.end());
    // Ties with the median go too, so more than half may be dropped.
    const qint64 cut = std::max(*middle, nowMs - kRememberedMs);
    m_lots.removeIf([cut](const auto& entry) { return entry.value().lastSeenMs <= cut; });
}

} // namespace quorvel::service

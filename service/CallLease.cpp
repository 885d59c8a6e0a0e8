/*
 * Spends a local lease of calls against a day count shared with other instances. wanted() sizes
 * the next request, granted() checks the reply and books it, take() uses the lease up call by
 * call, and gaveBack() returns the rest.
 */
#include "CallLease.h"

#include <algorithm>
#include <climits>

namespace quorvel::service {

namespace {

constexpr qint64 kRecentMs = 60 * 1000;
constexpr size_t kMostRecent = 4096;
// Even a quiet instance sets a few calls aside, to go on through a short outage.
constexpr int kFewestAsked = 4;

} // namespace

void CallLease::startDay(const QDate& day)
{
    if (day == m_day)
        return;
    // m_recent is kept, so the first lease of a new day is still sized by the last minute's calls.
    m_day = day;
    m_known = 0;
    m_left = 0;
}

void CallLease::startFrom(const QDate& day, int known)
{
    startDay(day);
    m_known = std::max(m_known, known);
    m_left = 0;
}

std::optional<int> CallLease::take(const QDate& day, qint64 nowMs)
{
    startDay(day);
    if (m_left <= 0)
        return std::nullopt;
    --m_left;
    m_recent.push_back(nowMs);
    if (m_recent.size() > kMostRecent)
        m_recent.pop_front();
    return m_known - m_left;
}

bool CallLease::spent(const QDate& day, int limit) const
{
    return day == m_day && m_left <= 0 && m_known >= limit;
}

int CallLease::wanted(const QDate& day, int limit, qint64 nowMs)
{
    startDay(day);
    while (!m_recent.empty() && nowMs - m_recent.front() > kRecentMs)
        m_recent.pop_front();
    const int remaining = std::max(0, limit - m_known);
    // With 40 calls remaining the cap is 40 / 16 = 2, below the usual minimum of 4, so 2 are asked
    // for. The inner max keeps the upper bound from falling below 1, which clamp needs.
    return std::clamp(std::max(int(m_recent.size()), kFewestAsked), 1, std::max(1, remaining / 16));
}

bool CallLease::granted(const QDate& day, int asked, qint64 granted, qint64 total, int limit, bool settling)
{
    startDay(day);
    if (granted < 0 || granted > asked || total < qint64(m_known) + granted || total > qint64(INT_MAX))
        return false;
    // A short grant is believable only once the total has reached the limit; while settling, only
    // a grant of zero is.
    if (settling ? granted != 0 : granted < asked && total < limit)
        return false;
    m_known = int(total);
    m_left += int(granted);
    return true;
}

void CallLease::gaveBack(const QDate& day)
{
    if (day != m_day)
        return;
    m_known -= m_left;
    m_left = 0;
}

} // namespace quorvel::service

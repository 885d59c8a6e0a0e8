#pragma once

#include <QDate>
#include <deque>
#include <optional>

namespace quorvel::service {

// This instance's part of the day's budget when several share it: calls
// are set aside in Redis a few at a time (the lease) and then spent here
// without asking Redis again. The shared count holds every call set aside,
// so whatever happens to Redis or to an instance, the calls made never
// pass the day's limit: while Redis is away an instance spends only what
// it set aside before, and then refuses. A lease is sized to about a
// minute of this instance's calls (at least four), and never more than a
// sixteenth of what remains of the day.
class CallLease
{
public:
    // The day's count as this instance knows it (calls set aside by all,
    // its own lease included), e.g. from before a restart. A restarted
    // instance's lease is taken as spent: it never spends a call twice.
    void startFrom(const QDate& day, int known);

    // One call from the lease of `day`, if any is left: the day's calls as
    // known with it.
    std::optional<int> take(const QDate& day, qint64 nowMs);
    // Whether the day's limit is reached as far as anyone can know.
    bool spent(const QDate& day, int limit) const;
    // How many calls to set aside next.
    int wanted(const QDate& day, int limit, qint64 nowMs);
    // Redis set `granted` of `asked` calls aside, the day now holding
    // `total` (`settling`: none are, while the instances put back a count
    // Redis lost). False when that cannot be right (counts never go back,
    // and nothing is refused while calls remain): the reply is not taken.
    bool granted(const QDate& day, int asked, qint64 granted, qint64 total, int limit, bool settling = false);
    // The lease given back.
    void gaveBack(const QDate& day);

    const QDate& day() const { return m_day; }
    int known() const { return m_known; }
    int left() const { return m_left; }
    // Calls made or set aside by all, less this instance's unspent lease.
    int counted(const QDate& day) const { return day == m_day ? m_known - m_left : 0; }

private:
    void startDay(const QDate& day);

    QDate m_day;
    int m_known = 0;
    int m_left = 0;
    std::deque<qint64> m_recent; // when this instance's calls of the last minute went
};

} // namespace quorvel::service

#pragma once

#include <QDateTime>

namespace quorvel {

// Lets a failure be told at most once in a period; the log has them all.
class FailureThrottle
{
public:
    explicit FailureThrottle(qint64 periodSeconds = 3600) : m_period(periodSeconds) { }
    // Whether a failure at `now` is to be told; marks it told.
    bool tell(const QDateTime& now);

private:
    const qint64 m_period;
    QDateTime m_lastTold;
};

} // namespace quorvel

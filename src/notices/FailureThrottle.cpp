/*
 * Tells a first failure, then stays silent until the period has passed or the clock is set back.
 */
#include "notices/FailureThrottle.h"

namespace quorvel {

bool FailureThrottle::tell(const QDateTime& now)
{
    if (m_lastTold.isValid() && m_lastTold.secsTo(now) < m_period && m_lastTold <= now)
        return false;
    m_lastTold = now;
    return true;
}

} // namespace quorvel

/*
 * Appends each notice, drops the oldest beyond kKept, then tells listeners of the change.
 */
#include "notices/RecentNotices.h"

namespace quorvel {

void RecentNotices::add(const QDateTime& at, const QString& markup)
{
    m_entries.append(Entry{at, markup});
    if (m_entries.size() > kKept)
        m_entries.remove(0, m_entries.size() - kKept);
    emit changed();
}

} // namespace quorvel

/*
 * Sums unseen new items by alert id. add() skips counts of zero or less, so the map's size is the
 * number of alerts with something waiting.
 */
#include "notices/NewItemCounts.h"

namespace quorvel {

void NewItemCounts::add(qint32 alertId, int count)
{
    if (count > 0)
        m_counts[alertId] += count;
}

bool NewItemCounts::clear(qint32 alertId)
{
    return m_counts.remove(alertId) > 0;
}

int NewItemCounts::total() const
{
    int sum = 0;
    for (const int count : m_counts)
        sum += count;
    return sum;
}

QString NewItemCounts::tooltip(const QString& title) const
{
    const int sum = total();
    if (sum == 0)
        return title;
    return QStringLiteral("%1\n%2 new item(s) in %3 alert(s)").arg(title).arg(sum).arg(alerts());
}

} // namespace quorvel

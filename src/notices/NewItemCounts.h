#pragma once

#include <QMap>
#include <QString>

namespace quorvel {

// New items per alert since the user last looked at it, for the tray.
class NewItemCounts
{
public:
    void add(qint32 alertId, int count);
    // The alert's share is seen, or the alert gone; false when it had none.
    bool clear(qint32 alertId);
    int total() const;
    int alerts() const { return static_cast<int>(m_counts.size()); }
    // The tray's tooltip: the title, then the count when there is one.
    QString tooltip(const QString& title) const;

private:
    QMap<qint32, int> m_counts;
};

} // namespace quorvel

#pragma once

#include "checking/FoundItems.h"

#include <QList>
#include <QString>

namespace quorvel {

// What arrived during quiet hours, told in one notice when they end.
class QuietSummary
{
public:
    void addNewItems(const NewItems& found);
    void addPriceDrop(const PriceDrop& drop);
    void addOther();
    // A deleted alert leaves the summary; its link would open nothing.
    void removeAlert(qint32 alertId);
    bool isEmpty() const { return m_alerts.isEmpty() && m_drops == 0 && m_others == 0; }
    void clear();
    // The summary in the notice markup: new items per alert (each a link to
    // its alert), the number of price drops and of other notices.
    QString notice() const;

private:
    struct AlertShare
    {
        qint32 alertId = 0;
        QString alertName;
        int count = 0;
    };
    QList<AlertShare> m_alerts; // in order of first arrival
    int m_drops = 0;
    int m_others = 0;
};

} // namespace quorvel

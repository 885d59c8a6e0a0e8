#pragma once

#include "checking/WatchedItems.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <set>

namespace quorvel {

// A watched auction whose reminder fell due, with what its notice tells.
struct WatchReminder
{
    QString alertName;
    WatchedItem item;
    qint64 minutesLeft = 0; // whole minutes, rounded up
    bool priceFresh = false; // a check of its alert saw the price lately
    bool playSound = false; // the alert asks for its sound
};

// Tells each watched auction's reminder once, its alert's minutes before its
// end, and drops the watches of auctions that ended. Wakes when the next
// reminder falls due (and at least once a minute, so a changed clock or a
// machine that slept is caught up), and when the watch list changes.
class WatchReminders : public QObject
{
    Q_OBJECT
public:
    explicit WatchReminders(QObject* parent = nullptr);

    // The local clock; tests set their own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // When the timer wakes next; invalid while it does not run.
    QDateTime nextLook() const { return m_nextLook; }

public slots:
    // Tells every reminder due now and sets the timer for the next.
    void look();

signals:
    void reminderDue(const quorvel::WatchReminder& reminder);

private:
    QTimer m_timer;
    QDateTime m_nextLook;
    // "alert:item" of every reminder told in this run.
    std::set<QString> m_told;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace quorvel

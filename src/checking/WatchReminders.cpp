#include "checking/WatchReminders.h"

#include "alerts/AlertFilters.h"
#include "alerts/AlertRecord.h"
#include "checking/LocalTime.h"
#include "checking/WatchListSignals.h"

#include <QHash>
#include <algorithm>

namespace quorvel {

namespace {

// The longest the timer sleeps: the clock may be set or the machine may
// sleep meanwhile.
constexpr qint64 kLongestSleepMs = 60 * 1000;

QString tellKey(const WatchedItem& item)
{
    return QString::number(item.alertId) + QLatin1Char(':') + item.itemId.toLower();
}

} // namespace

WatchReminders::WatchReminders(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WatchReminders::look);
    // Queued: a watch made inside a reminder's notice is looked at after it.
    // A watch made again is reminded again.
    connect(
        &WatchListSignals::instance(), &WatchListSignals::changed, this,
        [this] {
            m_told.clear();
            look();
        },
        Qt::QueuedConnection);
}

void WatchReminders::look()
{
    const QDateTime now = m_clock();
    const QDateTime wallNow = wallClock(now);
    forgetEndedWatches(wallNow);
    const QList<WatchedItem> items = watchedItems();
    QHash<qint32, int> minutes;
    const auto minutesOf = [&minutes](qint32 alertId) {
        auto found = minutes.constFind(alertId);
        if (found == minutes.cend())
            found = minutes.insert(alertId, loadAlertFilters(alertId).reminderMinutes);
        return *found;
    };
    for (const WatchedItem& item : dueReminders(items, minutesOf, wallNow)) {
        // Marked first, and remembered should the mark not be written:
        // whatever the notice sets off, it is told once.
        if (!m_told.insert(tellKey(item)).second)
            continue;
        markReminded(item.alertId, item.itemId);
        const std::optional<AlertRecord> alert = loadAlert(item.alertId);
        WatchReminder reminder;
        reminder.alertName = alert ? alert->name : QString();
        reminder.playSound = alert && alert->playSound;
        reminder.item = item;
        const qint64 secondsLeft = wallNow.secsTo(wallClock(*parseLocalTime(item.localEndTime)));
        reminder.minutesLeft = (secondsLeft + 59) / 60;
        if (item.priceSeenAt.isValid() && !item.price.isEmpty()) {
            const qint64 age = wallClock(item.priceSeenAt).secsTo(wallNow);
            reminder.priceFresh = age >= 0 && age <= kFreshPriceSeconds;
        }
        emit reminderDue(reminder);
    }
    if (items.isEmpty()) {
        m_timer.stop();
        m_nextLook = {};
        return;
    }
    QList<WatchedItem> waiting = items;
    for (WatchedItem& item : waiting)
        item.reminded = item.reminded || m_told.count(tellKey(item)) > 0;
    const std::optional<QDateTime> next = nextReminderAt(waiting, minutesOf, wallNow);
    const qint64 sleepMs = next ? std::clamp(wallNow.msecsTo(*next), qint64(0), kLongestSleepMs) : kLongestSleepMs;
    m_nextLook = now.addMSecs(sleepMs);
    m_timer.start(std::chrono::milliseconds(sleepMs));
}

} // namespace quorvel

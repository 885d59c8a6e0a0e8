#pragma once

#include "checking/FoundItems.h"
#include "checking/WatchReminders.h"
#include "notices/DesktopNotice.h"
#include "notices/NewItemCounts.h"
#include "notices/NoticeSettings.h"
#include "notices/QuietSummary.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

namespace quorvel {

class Forwarder;
class RecentNotices;

// Where the router's notices go; the main window fills these in.
struct NoticeOutlets
{
    // The program's notice window; items are the rows of a rich notice
    // (empty for a plain one). A notice `behind` others follows the one on
    // view instead of taking its place.
    std::function<void(const QString& markup, const QList<FoundItem>& items, bool behind)> showOwn;
    // The desktop's notification service.
    std::function<void(const DesktopNotice& notice)> showDesktop;
    // The tray's count changed.
    std::function<void()> countsChanged;
};

// Takes every notice of the checks and decides what becomes of it: kept in
// the recent notices, counted for the tray, forwarded (new items), and shown
// in the own window and/or on the desktop, or, during quiet hours, gathered
// into one summary told when they end or the window is shown.
class NoticeRouter : public QObject
{
    Q_OBJECT
public:
    NoticeRouter(NoticeOutlets outlets, RecentNotices& recent, Forwarder& forwarder, QObject* parent = nullptr);

    void setSettings(const NoticeSettings& settings);
    const NoticeSettings& settings() const { return m_settings; }
    // The local clock; tests set their own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Makes item page addresses for forwards.
    void setPageMaker(std::function<QString(const QString&)> pageOf) { m_pageOf = std::move(pageOf); }

    bool quietNow() const;
    const NewItemCounts& counts() const { return m_counts; }

    // alertId: the alert a click on the desktop's notice opens; -1: none.
    // A follow-up (a check's word after its new items) does not cover the
    // notice before it.
    enum class Placement { OnView, FollowUp };
    void showNotice(const QString& markup, qint32 alertId = -1, Placement placement = Placement::OnView);
    void showNewItems(const NewItems& found, const QString& markup);
    void showPriceDrop(const PriceDrop& drop, const QString& markup);
    void showReminder(const WatchReminder& reminder, const QString& markup);
    // The user has the alert's results before them: its tray share is seen.
    void alertSeen(qint32 alertId);
    // The alert is gone: its tray share and its part of a quiet summary go.
    void alertDeleted(qint32 alertId);

public slots:
    // The window came into view, or the clock moved: tells the summary when
    // the quiet period is over (or was shown to the user).
    void tellSummaryIfDue(bool windowShown = false);

private:
    void display(const QString& markup, const QList<FoundItem>& items, DesktopNotice desktop,
                 Placement placement = Placement::OnView);
    void clearCount(qint32 alertId);

    NoticeOutlets m_outlets;
    RecentNotices& m_recent;
    Forwarder& m_forwarder;
    NoticeSettings m_settings;
    NewItemCounts m_counts;
    QuietSummary m_summary;
    QTimer m_quietClock;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<QString(const QString&)> m_pageOf;
};

// The desktop's text for new items: a line per item (title and price), at
// most three, and how many more.
QString newItemsBody(const NewItems& found);

} // namespace quorvel

#pragma once

#include "checking/CheckNotice.h"
#include "checking/FoundItems.h"
#include "checking/WatchReminders.h"

#include <QObject>

class QWidget;

namespace quorvel {

class DesktopNotifier;
class Forwarder;
class NoticeRouter;
class NoticeWindow;
class NotificationsDialog;
class RecentNotices;
class RecentNoticesWindow;
class ThumbnailLoader;

// Puts the notice parts together for the main window: the router with its
// settings, the own notice window (rich rows included), the desktop's
// notification service, forwarding, the count of unseen new items, the
// "Notifications" dialog and the "Recent notices" window. Its windows belong
// to mainWindow.
class NoticeCommands : public QObject
{
    Q_OBJECT
public:
    explicit NoticeCommands(QWidget* mainWindow);

    // The reports of the checks, each with its notice.
    void showNotice(const CheckNotice& notice);
    void showNewItems(const NewItems& found);
    void showPriceDrop(const PriceDrop& drop);
    void showReminder(const WatchReminder& reminder);
    bool quietNow() const;
    // The user has the alert's results before them: its share of the
    // tray's count goes.
    void alertSeen(qint32 alertId);
    // The alert was deleted: its share goes too.
    void alertDeleted(qint32 alertId);
    // The main window came into view: a summary of quiet hours is due.
    void windowShown();

    NoticeWindow* noticeWindow() const { return m_window; }
    NoticeRouter* router() const { return m_router; }
    NotificationsDialog* notificationsDialog();
    RecentNoticesWindow* recentNoticesWindow();

public slots:
    void showNotificationsDialog();
    void showRecentNotices();

signals:
    // A notice's link: open that alert.
    void alertRequested(const QString& target);
    // How many new items wait unseen, and the tool tip that says so in
    // which alerts.
    void unseenCountChanged(int count, const QString& toolTip);

private:
    void showOwn(const QString& markup, const QList<FoundItem>& items, bool behind = false);
    DesktopNotifier* desktopNotifier();
    void tellUnseenCount();

    QWidget* const m_mainWindow;
    NoticeWindow* m_window = nullptr;
    RecentNotices* m_recent = nullptr;
    Forwarder* m_forwarder = nullptr;
    ThumbnailLoader* m_thumbnails = nullptr;
    DesktopNotifier* m_desktop = nullptr;
    NoticeRouter* m_router = nullptr;
    NotificationsDialog* m_dialog = nullptr;
    RecentNoticesWindow* m_recentWindow = nullptr;
};

} // namespace quorvel

/*
 * Builds the notice parts and joins them. Each report from the checks is turned into markup here
 * and handed to the router, which decides whether and where it shows and calls back through the
 * outlets set in the constructor. Those outlets lead to the own window, the desktop notifier and
 * the main window's count. The settings reach the router at start and again when the dialog saves
 * them. The desktop notifier, the dialog and the recent notices window are made on first use and
 * then kept.
 */
#include "notices/NoticeCommands.h"

#include "base/ProgramWide.h"
#include "notices/DesktopNotifier.h"
#include "notices/Forwarder.h"
#include "notices/NoticeItemRows.h"
#include "notices/NoticeRouter.h"
#include "notices/NoticeTexts.h"
#include "notices/NoticeWindow.h"
#include "notices/NotificationsDialog.h"
#include "notices/RecentNotices.h"
#include "notices/RecentNoticesWindow.h"
#include "notices/ThumbnailLoader.h"
#include "results/ResultsText.h"

#include <QDesktopServices>
#include <QUrl>

namespace quorvel {

namespace {

constexpr int kDesktopPictureSide = 128;

} // namespace

NoticeCommands::NoticeCommands(QWidget* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
{
    m_window = new NoticeWindow(mainWindow);
    connect(m_window, &NoticeWindow::anchorClicked, this, &NoticeCommands::alertRequested);
    m_recent = new RecentNotices(this);
    m_forwarder = new Forwarder(this);
    m_thumbnails = new ThumbnailLoader(this);

    NoticeOutlets outlets;
    outlets.showOwn = [this](const QString& markup, const QList<FoundItem>& items, bool behind) {
        showOwn(markup, items, behind);
    };
    outlets.showDesktop = [this](const DesktopNotice& notice) {
        // On view at once; a slow picture host only fills the picture in later.
        DesktopNotifier* desktop = desktopNotifier();
        // The ticket ties the picture to this notice when it arrives later through addPicture().
        const quint64 ticket = desktop->notify(notice);
        if (notice.pictureAddress.isEmpty())
            return;
        m_thumbnails->load(notice.pictureAddress, QSize(kDesktopPictureSide, kDesktopPictureSide), desktop,
                           [desktop, ticket](const QImage& picture) { desktop->addPicture(ticket, picture); });
    };
    outlets.countsChanged = [this] { tellUnseenCount(); };
    // The router takes the recent notices and the forwarder by reference, so both must have been
    // made by now.
    m_router = new NoticeRouter(std::move(outlets), *m_recent, *m_forwarder, this);
    // Without a page maker the router forwards nothing, even with forwarding switched on.
    m_router->setPageMaker([](const QString& itemId) { return itemLink(itemId); });
    m_router->setSettings(NoticeSettings::load());

    // A failed forward becomes a notice of its own. The router's showNotice() forwards nothing, so
    // telling of one failure cannot set off another.
    connect(m_forwarder, &Forwarder::failureToTell, this,
            [this](const QString& message) { m_router->showNotice(forwardingFailedNotice(message)); });
}

DesktopNotifier* NoticeCommands::desktopNotifier()
{
    // Made on first use: a program that never tells the desktop never
    // connects to its bus.
    if (!m_desktop) {
        m_desktop = new DesktopNotifier(QDBusConnection::sessionBus(), this);
        // The router empties fallbackMarkup when the own window has the notice already. The
        // fallback is the markup alone, without item rows.
        connect(m_desktop, &DesktopNotifier::notShown, this, [this](const DesktopNotice& notice) {
            if (!notice.fallbackMarkup.isEmpty())
                showOwn(notice.fallbackMarkup, {});
        });
        // alertRequested carries text, as the windows' links do, so alert 12 goes out as "12".
        connect(m_desktop, &DesktopNotifier::openRequested, this,
                [this](qint32 alertId) { emit alertRequested(QString::number(alertId)); });
    }
    return m_desktop;
}

void NoticeCommands::showNotice(const CheckNotice& notice)
{
    // The totals warning comes right after the check's new items: it waits
    // behind their notice rather than cover it.
    const auto placement = std::holds_alternative<CheckNotice::TooManyResults>(notice.what)
                               ? NoticeRouter::Placement::FollowUp
                               : NoticeRouter::Placement::OnView;
    m_router->showNotice(noticeMarkup(notice), notice.alertId, placement);
}

void NoticeCommands::showNewItems(const NewItems& found)
{
    m_router->showNewItems(found, newItemsNotice(found.alertName, found.alertId, found.count));
}

void NoticeCommands::showPriceDrop(const PriceDrop& drop)
{
    m_router->showPriceDrop(drop, priceDropNotice(drop));
}

void NoticeCommands::showReminder(const WatchReminder& reminder)
{
    m_router->showReminder(reminder, reminderNotice(reminder));
}

bool NoticeCommands::quietNow() const
{
    return m_router->quietNow();
}

void NoticeCommands::alertSeen(qint32 alertId)
{
    m_router->alertSeen(alertId);
}

void NoticeCommands::alertDeleted(qint32 alertId)
{
    m_router->alertDeleted(alertId);
}

void NoticeCommands::windowShown()
{
    // true lifts the quiet check, so the summary shows even inside the quiet hours.
    m_router->tellSummaryIfDue(true);
}

void NoticeCommands::showOwn(const QString& markup, const QList<FoundItem>& items, bool behind)
{
    const auto placement = behind ? NoticeWindow::Placement::Behind : NoticeWindow::Placement::OnView;
    if (items.isEmpty()) {
        m_window->addNotice(markup, nullptr, placement);
        return;
    }
    auto* rows = new NoticeItemRows(items, m_thumbnails);
    connect(rows, &NoticeItemRows::itemClicked, this, [](const QString& itemId) {
        const QUrl page(itemLink(itemId));
        // openUrl() also hands on other schemes, such as file: or mailto:, so a link goes to it
        // only after isWebAddress() has accepted it.
        if (isWebAddress(page))
            QDesktopServices::openUrl(page);
    });
    connect(rows, &NoticeItemRows::watchRequested, this,
            [](const FoundItem& found) { watchItem(watchedItemOf(found)); });
    m_window->addNotice(markup, rows, placement);
}

// Both values come from the same counts: 2 items in one alert and 4 in another give a count of 6
// and a tool tip ending "6 new item(s) in 2 alert(s)".
void NoticeCommands::tellUnseenCount()
{
    const NewItemCounts& counts = m_router->counts();
    emit unseenCountChanged(counts.total(), counts.tooltip(programWide.applicationTitle));
}

NotificationsDialog* NoticeCommands::notificationsDialog()
{
    if (!m_dialog) {
        m_dialog = new NotificationsDialog(m_mainWindow);
        // Connected only where the dialog is made, so one save sets the router's settings once.
        connect(m_dialog, &NotificationsDialog::settingsSaved, m_router, &NoticeRouter::setSettings);
    }
    return m_dialog;
}

RecentNoticesWindow* NoticeCommands::recentNoticesWindow()
{
    if (!m_recentWindow) {
        m_recentWindow = new RecentNoticesWindow(*m_recent, m_mainWindow);
        connect(m_recentWindow, &RecentNoticesWindow::anchorClicked, this, &NoticeCommands::alertRequested);
    }
    return m_recentWindow;
}

void NoticeCommands::showNotificationsDialog()
{
    NotificationsDialog* dialog = notificationsDialog();
    // Set on each call, also when the dialog is open already, so that it starts from the settings
    // the router uses now.
    dialog->setSettings(m_router->settings());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void NoticeCommands::showRecentNotices()
{
    RecentNoticesWindow* window = recentNoticesWindow();
    // show() does nothing for a window that is on view but covered, hence the two calls after it.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace quorvel

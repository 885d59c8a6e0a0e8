/*
 * Decides for each notice whether it shows now and where. The show methods share an order: record
 * the notice among the recent ones, then in quiet hours add it to the summary and stop, otherwise
 * pass it to display(). New items are counted and forwarded before the quiet check, so both go on
 * during quiet hours. A timer, new settings and the main window coming into view lead to
 * tellSummaryIfDue(), which shows the collected summary once and empties it.
 */
#include "notices/NoticeRouter.h"

#include "base/ProgramWide.h"
#include "notices/Forwarder.h"
#include "notices/NoticeTexts.h"
#include "notices/QuietHours.h"
#include "notices/RecentNotices.h"

#include <chrono>

namespace quorvel {

namespace {

constexpr qsizetype kItemsShown = 3;
// The end of the quiet hours is found by polling, so the summary can come about this much late.
constexpr std::chrono::seconds kQuietCheck{30};

} // namespace

QString newItemsBody(const NewItems& found)
{
    // The first line uses found.count, the rest the items at hand: with 5 items, 3 get a line each
    // and the last line reads "and 2 more".
    QStringList lines{QStringLiteral("%1 new auction(s) found.").arg(found.count)};
    for (qsizetype i = 0; i < found.items.size() && i < kItemsShown; ++i)
        lines << found.items.at(i).title + QStringLiteral(" \u2014 ") + itemPriceText(found.items.at(i));
    if (found.items.size() > kItemsShown)
        lines << QStringLiteral("and %1 more").arg(found.items.size() - kItemsShown);
    return lines.join(QLatin1Char('\n'));
}

NoticeRouter::NoticeRouter(NoticeOutlets outlets, RecentNotices& recent, Forwarder& forwarder, QObject* parent)
    : QObject(parent), m_outlets(std::move(outlets)), m_recent(recent), m_forwarder(forwarder)
{
    m_quietClock.setInterval(kQuietCheck);
    connect(&m_quietClock, &QTimer::timeout, this, [this] { tellSummaryIfDue(); });
}

void NoticeRouter::setSettings(const NoticeSettings& settings)
{
    m_settings = settings;
    if (m_settings.quietHours)
        m_quietClock.start();
    else
        m_quietClock.stop();
    // Checked at once with the new settings, so switching quiet hours off does not leave a summary
    // waiting; the timer is stopped by then.
    tellSummaryIfDue();
}

bool NoticeRouter::quietNow() const
{
    return m_settings.quietHours && insideQuietPeriod(m_settings.quietFrom, m_settings.quietTo, m_clock());
}

void NoticeRouter::showNotice(const QString& markup, qint32 alertId, Placement placement)
{
    m_recent.add(m_clock(), markup);
    if (quietNow()) {
        m_summary.addOther();
        return;
    }
    display(markup, {}, DesktopNotice{programWide.productTitle, noticePlainText(markup), alertId, {}, markup},
            placement);
}

void NoticeRouter::showNewItems(const NewItems& found, const QString& markup)
{
    m_recent.add(m_clock(), markup);
    m_counts.add(found.alertId, found.count);
    // Outlets may be left unset, and calling an empty std::function throws.
    if (m_outlets.countsChanged)
        m_outlets.countsChanged();
    if (m_settings.forwarding() && m_pageOf)
        m_forwarder.forward(found, m_pageOf, m_settings);
    if (quietNow()) {
        m_summary.addNewItems(found);
        return;
    }
    // An empty list makes the own window show the markup alone. NoticeItemRows has its own limit,
    // kMaxRows, also 3, so showing more rows means raising both.
    const QList<FoundItem> rows = m_settings.richNotice ? found.items.mid(0, kItemsShown) : QList<FoundItem>();
    display(markup, rows,
            DesktopNotice{QStringLiteral("New Items: ") + found.alertName, newItemsBody(found), found.alertId,
                          found.items.isEmpty() ? QString() : found.items.first().pictureAddress(), markup});
}

void NoticeRouter::showPriceDrop(const PriceDrop& drop, const QString& markup)
{
    m_recent.add(m_clock(), markup);
    if (quietNow()) {
        m_summary.addPriceDrop(drop);
        return;
    }
    const QString body = drop.item.title + QLatin1Char('\n') + priceDropText(drop);
    display(markup, {}, DesktopNotice{QStringLiteral("Price drop: ") + drop.alertName, body, drop.alertId, {}, markup});
}

void NoticeRouter::showReminder(const WatchReminder& reminder, const QString& markup)
{
    m_recent.add(m_clock(), markup);
    if (quietNow()) {
        m_summary.addOther();
        return;
    }
    const QString body = reminder.item.title + QLatin1Char('\n') + reminderLine(reminder);
    display(
        markup, {},
        DesktopNotice{QStringLiteral("Ending soon: ") + reminder.alertName, body, reminder.item.alertId, {}, markup});
}

void NoticeRouter::alertSeen(qint32 alertId)
{
    clearCount(alertId);
}

void NoticeRouter::alertDeleted(qint32 alertId)
{
    clearCount(alertId);
    // A summary still waiting must not tell of an alert that is gone. alertSeen() leaves the
    // summary as it is.
    m_summary.removeAlert(alertId);
}

void NoticeRouter::clearCount(qint32 alertId)
{
    // An alert without a count changes nothing, so the tray is not told.
    if (!m_counts.clear(alertId))
        return;
    if (m_outlets.countsChanged)
        m_outlets.countsChanged();
}

void NoticeRouter::tellSummaryIfDue(bool windowShown)
{
    if (m_summary.isEmpty() || (quietNow() && !windowShown))
        return;
    const QString markup = m_summary.notice();
    // Emptied before display(), so a call that comes back here while the notice is put up finds
    // nothing left to tell.
    m_summary.clear();
    // Shown, not sounded: the user is there now, or the quiet is over.
    display(markup, {}, DesktopNotice{QStringLiteral("While it was quiet"), noticePlainText(markup), -1, {}, markup});
}

void NoticeRouter::display(const QString& markup, const QList<FoundItem>& items, DesktopNotice desktop,
                           Placement placement)
{
    // With no desktop outlet own is true for every target, so a notice meant for the desktop still
    // lands in the own window. With the outlet set, Desktop gives only the desktop, OwnWindow only
    // the own window, and a target that is neither gives both.
    const bool own = m_settings.target != NoticeTarget::Desktop || !m_outlets.showDesktop;
    const bool onDesktop = m_settings.target != NoticeTarget::OwnWindow && m_outlets.showDesktop;
    if (own && m_outlets.showOwn)
        m_outlets.showOwn(markup, items, placement == Placement::FollowUp);
    if (onDesktop) {
        // Shown in the own window already: a failing service must not show it there twice.
        if (own)
            desktop.fallbackMarkup.clear();
        m_outlets.showDesktop(desktop);
    }
}

} // namespace quorvel

/*
 * Gathers what arrives in a quiet period and words it as one notice. New items are added up per
 * alertId, price drops and other notices are only counted, and notice() builds the markup from
 * these totals without changing them, so clear() must be called before the next period.
 */
#include "notices/QuietSummary.h"

namespace quorvel {

namespace {

// The notice window is small: past this many alerts the rest are counted.
constexpr qsizetype kAlertsNamed = 4;

} // namespace

void QuietSummary::addNewItems(const NewItems& found)
{
    for (AlertShare& share : m_alerts) {
        if (share.alertId == found.alertId) {
            share.count += found.count;
            // The latest name wins, so an alert renamed meanwhile appears under its new name.
            share.alertName = found.alertName;
            return;
        }
    }
    m_alerts.append(AlertShare{found.alertId, found.alertName, found.count});
}

void QuietSummary::addPriceDrop(const PriceDrop&)
{
    ++m_drops;
}

void QuietSummary::addOther()
{
    ++m_others;
}

void QuietSummary::removeAlert(qint32 alertId)
{
    m_alerts.removeIf([alertId](const AlertShare& share) { return share.alertId == alertId; });
}

void QuietSummary::clear()
{
    m_alerts.clear();
    m_drops = 0;
    m_others = 0;
}

QString QuietSummary::notice() const
{
    QString text = QStringLiteral("<b>While it was quiet</b>");
    for (qsizetype i = 0; i < m_alerts.size() && i < kAlertsNamed; ++i) {
        const AlertShare& share = m_alerts.at(i);
        // All three values go into one arg() call, so a "%1" inside an alert's name is not taken
        // for a placeholder.
        text += QStringLiteral("<br>%1 new: <ahref=\"%2\">%3</a>")
                    .arg(QString::number(share.count), QString::number(share.alertId), share.alertName.toHtmlEscaped());
    }
    // With six alerts, the last two holding 3 and 5 items, this adds "8 new in 2 more alert(s)".
    if (m_alerts.size() > kAlertsNamed) {
        int more = 0;
        for (qsizetype i = kAlertsNamed; i < m_alerts.size(); ++i)
            more += m_alerts.at(i).count;
        text += QStringLiteral("<br>%1 new in %2 more alert(s)").arg(more).arg(m_alerts.size() - kAlertsNamed);
    }
    if (m_drops > 0)
        text += QStringLiteral("<br>%1 price drop(s)").arg(m_drops);
    if (m_others > 0)
        text += QStringLiteral("<br>%1 other notice(s)").arg(m_others);
    return text;
}

} // namespace quorvel

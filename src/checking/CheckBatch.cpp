/*
 * Gathers the news of several checks and passes it to one reporter in a single telling. New items
 * collect in m_found, the wish for a sound is a flag, and other notices wait as closures in
 * m_held. The telling is set off by the timer, or by the last check's end once the batch is
 * closed. After it m_told makes later news pass straight through, while m_dropped silences the
 * batch for good. Each checkStarted needs its one checkEnded, or the count never returns to 0.
 */
#include "checking/CheckBatch.h"

namespace quorvel {

CheckBatch::CheckBatch(CheckReporter& reporter, std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent), m_reporter(reporter)
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(bound);
    connect(&m_bound, &QTimer::timeout, this, &CheckBatch::tell);
}

void CheckBatch::checkStarted()
{
    ++m_running;
}

void CheckBatch::checkEnded()
{
    --m_running;
    tellIfDue();
}

void CheckBatch::close()
{
    m_closed = true;
    tellIfDue();
}

void CheckBatch::drop()
{
    m_dropped = true;
    m_bound.stop();
    m_found.clear();
    m_held.clear();
}

void CheckBatch::tellIfDue()
{
    // Both tests are needed: before close() the count may fall to 0 between two checks while more
    // are still to join.
    if (m_closed && m_running == 0) {
        tell();
        emit finished();
    }
}

void CheckBatch::tell()
{
    m_bound.stop();
    // The timer may have told the news already; the last check's end then has nothing left to
    // tell.
    if (m_told)
        return;
    // Set before the reports run, so that news arriving during them is passed on and not added to
    // the lists being emptied.
    m_told = true;
    if (m_dropped)
        return;
    if (!m_found.isEmpty() && m_soundWanted)
        m_reporter.playAlertSound();
    if (m_found.size() == 1)
        m_reporter.showNewItems(m_found.first());
    else if (m_found.size() > 1)
        m_reporter.showGatheredNewItems(m_found);
    m_found.clear();
    // Moved to a local list, so that a drop() during one of the reports cannot clear the list
    // being walked.
    const std::vector<std::function<void()>> held = std::move(m_held);
    m_held.clear();
    for (const auto& report : held)
        report();
}

void CheckBatch::hold(std::function<void()> report)
{
    if (m_dropped)
        return;
    if (m_told) {
        report();
        return;
    }
    m_held.push_back(std::move(report));
    // Only the first held report starts the timer; later ones cannot push the telling back.
    if (!m_bound.isActive())
        m_bound.start();
}

void CheckBatch::showStatus(const QString& alertName, qint32 alertId, const QString& text)
{
    if (!m_dropped)
        m_reporter.showStatus(alertName, alertId, text);
}

void CheckBatch::showNotice(const CheckNotice& notice)
{
    // The notice is copied into the closure, since the caller's own may be gone when it runs.
    hold([this, notice] { m_reporter.showNotice(notice); });
}

void CheckBatch::playAlertSound()
{
    if (m_told) {
        if (!m_dropped)
            m_reporter.playAlertSound();
        return;
    }
    // The flag starts no timer, and tell() plays the sound only when new items were found as well.
    m_soundWanted = true;
}

void CheckBatch::showNewItems(const NewItems& found)
{
    if (m_dropped)
        return;
    if (m_told) {
        m_reporter.showNewItems(found);
        return;
    }
    // A second check of the same alert in the batch adds to its count.
    for (NewItems& known : m_found) {
        if (known.alertId == found.alertId) {
            // Counts of 2 and 3 become one entry of 5, under the name given first.
            known.count += found.count;
            known.items += found.items;
            return;
        }
    }
    m_found.append(found);
    if (!m_bound.isActive())
        m_bound.start();
}

void CheckBatch::showGatheredNewItems(const QList<NewItems>& found)
{
    for (const NewItems& one : found)
        showNewItems(one);
}

void CheckBatch::showPriceDrop(const PriceDrop& drop)
{
    hold([this, drop] { m_reporter.showPriceDrop(drop); });
}

void CheckBatch::finishCheck(const QString& alertName, qint32 alertId)
{
    if (!m_dropped)
        m_reporter.finishCheck(alertName, alertId);
}

} // namespace quorvel

#pragma once

#include "checking/FoundItems.h"

#include <QString>

namespace quorvel {

// What a check worker tells the main window. Every call comes through the
// worker's WorkerChannel, which runs it on the UI thread while the worker
// waits; implementations may touch widgets. Within one check the calls come
// in this order: showStatus texts in step order; for new items
// playAlertSound (only when the alert's sound flag is set) before
// showNewItems; then any price drops; a totals warning after them;
// finishCheck last, exactly once. Once RunningChecks::stopAll has begun, no
// call reaches the window any more.
class CheckReporter
{
public:
    virtual ~CheckReporter() = default;

    // Writes text into the status cell of the alert's row. The id is given
    // too, so the row can be found even after a rename.
    virtual void showStatus(const QString& alertName, qint32 alertId, const QString& text) = 0;
    // Adds a notice (notice markup) to the notice window and shows it. Text
    // that came from the service is already escaped; the alert name is not.
    virtual void showNotice(const QString& noticeText) = 0;
    // Plays the chosen alert sound (the sound picker's Preview).
    virtual void playAlertSound() = 0;
    // The new items of a check, in place of its new-items notice. By default
    // that notice.
    virtual void showNewItems(const NewItems& found);
    // A price drop of an item seen before. By default its notice.
    virtual void showPriceDrop(const PriceDrop& drop);
    // Final report: tick count and "Idle" into the row, reschedule, reload the
    // results when this alert is open.
    virtual void finishCheck(const QString& alertName, qint32 alertId) = 0;
};

} // namespace quorvel

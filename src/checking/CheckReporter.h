#pragma once

#include "checking/CheckNotice.h"
#include "checking/FoundItems.h"

#include <QString>

namespace quorvel {

// What a check worker tells the main window. Every call comes through the
// worker's WorkerChannel, which runs it on the UI thread while the worker
// waits; implementations may touch widgets. Within one check the calls come
// in this order: showStatus texts in step order; for new items
// playAlertSound (only when the alert's sound flag is set) before
// showNewItems; then any price drops; a totals warning
// (CheckNotice::TooManyResults) after them; finishCheck last, exactly once.
// Once RunningChecks::stopAll has begun, no call reaches the window any more.
//
// The reports say what happened; notices/ words the notices, so a check
// never writes notice markup.
class CheckReporter
{
public:
    virtual ~CheckReporter() = default;

    // Writes text into the status cell of the alert's row. The id is given
    // too, so the row can be found even after a rename.
    virtual void showStatus(const QString& alertName, qint32 alertId, const QString& text) = 0;
    // A refusal, a failure or a warning of the check, for its notice.
    virtual void showNotice(const CheckNotice& notice) = 0;
    // Plays the chosen alert sound (the sound picker's Preview).
    virtual void playAlertSound() = 0;
    // The new items of a check.
    virtual void showNewItems(const NewItems& found) = 0;
    // A price drop of an item seen before.
    virtual void showPriceDrop(const PriceDrop& drop) = 0;
    // Final report: tick count and "Idle" into the row, reschedule, reload the
    // results when this alert is open.
    virtual void finishCheck(const QString& alertName, qint32 alertId) = 0;
};

} // namespace quorvel

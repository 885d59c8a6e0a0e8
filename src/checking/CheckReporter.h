#pragma once

#include <QString>

namespace quorvel {

// What a check worker tells the main window. The worker marshals every call
// to the UI thread and waits for it to run; implementations run on that
// thread only and may touch widgets.
class CheckReporter
{
public:
    virtual ~CheckReporter() = default;

    // Writes text into the status cell of the alert's row (found by name).
    virtual void ShowStatus(const QString& alertName, qint32 alertId, const QString& text) = 0;
    // Adds a notice (notice markup) to the notice window and shows it.
    virtual void ShowNotice(const QString& noticeText) = 0;
    // Plays the chosen alert sound (the sound picker's Preview).
    virtual void PlayAlertSound() = 0;
    // Final report: tick count and "Idle" into the row, reschedule, reload the
    // results when this alert is open.
    virtual void FinishCheck(const QString& alertName, qint32 alertId) = 0;
};

} // namespace quorvel

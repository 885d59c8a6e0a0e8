#pragma once

#include "checking/CheckWorker.h"

#include <QObject>
#include <chrono>
#include <vector>

namespace quorvel {

class CheckReporter;

// Owns the running checks. The main window keeps one, on the UI thread, and
// starts every check through it; at program end stopAll ends them without
// waiting on a worker that waits on the window.
class RunningChecks : public QObject
{
    Q_OBJECT
public:
    explicit RunningChecks(CheckReporter& reporter, QObject* parent = nullptr);
    ~RunningChecks() override; // stopAll with the default bound

    // Starts a check of the alert on a worker of its own; any number may run
    // at once. Does nothing once stopAll has run.
    void start(const QString& alertName, qint32 alertId, const QString& keywords);

    int runningCount() const { return int(m_workers.size()); }

    // Asks every worker to stop (requests aborted, pause ended, reports
    // dropped), then waits at most `bound` for them, running the reports
    // they are blocked on so none can hold the wait. True when all ended. A
    // worker still running afterwards is let go: it makes no further report
    // and is never destroyed while it runs.
    bool stopAll(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));

    // For the workers started afterwards (tests shorten the pause).
    void setTiming(const CheckTiming& timing) { m_timing = timing; }

signals:
    // A worker has ended (its finishCheck has run or was dropped).
    void checkEnded(qint32 alertId);

private:
    void forget(CheckWorker* worker);

    CheckReporter& m_reporter;
    CheckTiming m_timing;
    std::vector<CheckWorker*> m_workers; // children of this object until they end
    bool m_closing = false;
};

} // namespace quorvel

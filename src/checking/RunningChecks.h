#pragma once

#include "checking/CheckWorker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <vector>

namespace quorvel {

class CheckBatch;
class CheckReporter;

// One check to start: the alert's name, id and keywords text.
struct CheckStart
{
    QString alertName;
    qint32 alertId = 0;
    QString keywords;
};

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
    // Starts checks that belong together (one scheduler pass, "Check all
    // now"), the first at once and each further one `step` later. Their news
    // is gathered (see CheckBatch): the new items of several alerts come as
    // one notice, with the sound once, when the last of them has ended (or
    // the gathering bound has passed).
    void startTogether(const QList<CheckStart>& checks, std::chrono::milliseconds step);

    int runningCount() const { return int(m_workers.size()); }

    // Asks every worker to stop (requests aborted, pause ended, reports
    // dropped), then waits at most `bound` for them, running the reports
    // they are blocked on so none can hold the wait. True when all ended. A
    // worker still running afterwards is let go: it makes no further report
    // and is never destroyed while it runs.
    bool stopAll(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));

    // For the workers started afterwards (tests shorten the pause).
    void setTiming(const CheckTiming& timing) { m_timing = timing; }
    // How long the news of checks started together may wait for the last of
    // them.
    void setGatheringBound(std::chrono::milliseconds bound) { m_gatheringBound = bound; }

signals:
    // A worker has ended (its finishCheck has run or was dropped).
    void checkEnded(qint32 alertId);

private:
    void startWith(CheckReporter& reporter, const CheckStart& check, CheckBatch* batch);
    void forget(CheckWorker* worker);

    CheckReporter& m_reporter;
    CheckTiming m_timing;
    std::chrono::milliseconds m_gatheringBound{20000};
    std::vector<CheckWorker*> m_workers; // children of this object until they end
    QHash<CheckWorker*, QPointer<CheckBatch>> m_batchOf;
    bool m_closing = false;
};

} // namespace quorvel

#include "checking/RunningChecks.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace quorvel {

namespace {
constexpr int kWaitSliceMs = 20;
// A check needs little stack (Windows gives a thread 1 MiB). Linux's default
// of 8 MiB is mapped afresh for each of a pass's hundreds of threads, with
// the window waiting; stacks this size are kept and reused between checks.
constexpr uint kWorkerStackBytes = 1024 * 1024;
} // namespace

RunningChecks::RunningChecks(CheckReporter& reporter, QObject* parent) : QObject(parent), m_reporter(reporter) { }

RunningChecks::~RunningChecks()
{
    stopAll();
}

void RunningChecks::start(const QString& alertName, qint32 alertId, const QString& keywords)
{
    if (m_closing)
        return;
    auto* worker = new CheckWorker(alertName, alertId, keywords, m_reporter, this, this);
    worker->setTiming(m_timing);
    worker->setStackSize(kWorkerStackBytes);
    connect(worker, &QThread::finished, this, [this, worker] { forget(worker); });
    m_workers.push_back(worker);
    worker->start();
}

void RunningChecks::forget(CheckWorker* worker)
{
    const auto found = std::find(m_workers.begin(), m_workers.end(), worker);
    if (found == m_workers.end())
        return;
    m_workers.erase(found);
    const qint32 alertId = worker->alertId();
    worker->wait();
    worker->deleteLater();
    emit checkEnded(alertId);
}

void RunningChecks::deliverReports()
{
    // The reports run on this object; with the stop requested they do nothing
    // and their worker goes on.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool RunningChecks::stopAll(std::chrono::milliseconds bound)
{
    m_closing = true;
    for (CheckWorker* worker : m_workers)
        worker->requestStop();

    const QDeadlineTimer deadline(bound);
    bool allEnded = false;
    while (!allEnded && !deadline.hasExpired()) {
        deliverReports();
        const std::vector<CheckWorker*> workers = m_workers;
        allEnded = std::all_of(workers.begin(), workers.end(),
                               [](CheckWorker* w) { return w->wait(QDeadlineTimer(kWaitSliceMs)); });
    }

    // No report can begin now; one already on its way is delivered before
    // this object may go away.
    const std::vector<CheckWorker*> workers = m_workers;
    for (CheckWorker* worker : workers) {
        while (worker->callsInFlight() > 0) {
            deliverReports();
            QThread::yieldCurrentThread();
        }
    }
    deliverReports(); // the ends that arrived meanwhile

    for (CheckWorker* worker : std::vector<CheckWorker*>(m_workers)) {
        if (worker->isFinished()) {
            forget(worker);
            continue;
        }
        logError(lcChecking, QStringLiteral("Check of \"%1\" did not end in time").arg(worker->alertName()));
        worker->setParent(nullptr);
        m_workers.erase(std::find(m_workers.begin(), m_workers.end(), worker));
    }
    return allEnded;
}

} // namespace quorvel

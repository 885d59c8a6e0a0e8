#include "checking/RunningChecks.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace quorvel {

namespace {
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

bool RunningChecks::stopAll(std::chrono::milliseconds bound)
{
    m_closing = true;
    for (CheckWorker* worker : m_workers)
        worker->channel().detach();

    // Each wait also runs the reports every worker is blocked on, since they
    // all report to this object; a worker that ended is forgotten meanwhile
    // but not yet deleted.
    const QDeadlineTimer deadline(bound);
    bool allEnded = true;
    for (CheckWorker* worker : std::vector<CheckWorker*>(m_workers)) {
        if (!worker->channel().waitForEnd(*worker, deadline))
            allEnded = false;
    }
    // The ends that arrived meanwhile.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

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

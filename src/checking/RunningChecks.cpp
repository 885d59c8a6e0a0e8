#include "checking/RunningChecks.h"

#include "base/Logging.h"
#include "checking/CheckBatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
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
    startWith(m_reporter, {alertName, alertId, keywords}, nullptr);
}

void RunningChecks::startTogether(const QList<CheckStart>& checks, std::chrono::milliseconds step)
{
    if (m_closing || checks.isEmpty())
        return;
    auto* batch = new CheckBatch(m_reporter, m_gatheringBound, this);
    connect(batch, &CheckBatch::finished, batch, &QObject::deleteLater);
    if (step.count() <= 0) {
        for (const CheckStart& check : checks)
            startWith(*batch, check, batch);
        batch->close();
        return;
    }
    startWith(*batch, checks.first(), batch);
    auto* stagger = new QTimer(batch);
    stagger->setInterval(step);
    connect(stagger, &QTimer::timeout, batch, [this, batch, stagger, checks, next = qsizetype(1)]() mutable {
        if (m_closing)
            return stagger->stop();
        if (next < checks.size())
            startWith(*batch, checks.at(next++), batch);
        if (next >= checks.size()) {
            stagger->stop();
            batch->close();
        }
    });
    stagger->start();
}

void RunningChecks::startWith(CheckReporter& reporter, const CheckStart& check, CheckBatch* batch)
{
    if (m_closing)
        return;
    auto* worker = new CheckWorker(check.alertName, check.alertId, check.keywords, reporter, this, this);
    worker->setTiming(m_timing);
    worker->setStackSize(kWorkerStackBytes);
    connect(worker, &QThread::finished, this, [this, worker] { forget(worker); });
    m_workers.push_back(worker);
    if (batch) {
        batch->checkStarted();
        m_batchOf.insert(worker, batch);
    }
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
    const QPointer<CheckBatch> batch = m_batchOf.take(worker);
    emit checkEnded(alertId);
    // After the check's own end: the gathered news follows the last report.
    if (batch && !m_closing)
        batch->checkEnded();
}

bool RunningChecks::stopAll(std::chrono::milliseconds bound)
{
    m_closing = true;
    for (CheckBatch* batch : findChildren<CheckBatch*>(Qt::FindDirectChildrenOnly))
        batch->drop();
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
        m_batchOf.remove(worker);
        m_workers.erase(std::find(m_workers.begin(), m_workers.end(), worker));
    }
    return allEnded;
}

} // namespace quorvel

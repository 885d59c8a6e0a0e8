#include "base/WorkerChannel.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace quorvel {

namespace {
// How long the window waits for its worker between two rounds of reports.
constexpr qint64 kWaitSliceMs = 20;
} // namespace

// Shared with the reports still queued, which may run after the channel is
// gone.
struct WorkerChannel::State
{
    mutable std::mutex gate;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    std::atomic<bool> detached{false};
    int inFlight = 0; // under the gate
    // The window's thread is inside a report made with call(); only that
    // thread reads or writes it.
    bool reporting = false;

    // False, with nothing counted, once detached: the window may be gone.
    bool enter()
    {
        std::lock_guard lock(gate);
        if (detached)
            return false;
        ++inFlight;
        return true;
    }
    void leave()
    {
        std::lock_guard lock(gate);
        --inFlight;
    }
};

WorkerChannel::WorkerChannel(QObject* window) : m_state(std::make_shared<State>()), m_window(window)
{
    Q_ASSERT(window);
}

WorkerChannel::~WorkerChannel() = default;

void WorkerChannel::call(const std::function<void()>& report)
{
    if (!m_state->enter())
        return;
    const bool onWindowThread = QThread::currentThread() == m_window->thread();
    Q_ASSERT_X(!onWindowThread, "WorkerChannel::call", "a blocking report from the window's own thread never returns");
    if (onWindowThread) {
        logError(lcApp, QStringLiteral("A report made on the window's own thread was dropped"));
    } else {
        QMetaObject::invokeMethod(
            m_window,
            [state = m_state, &report] {
                if (state->detached)
                    return;
                state->reporting = true;
                report();
                state->reporting = false;
            },
            Qt::BlockingQueuedConnection);
    }
    m_state->leave();
}

void WorkerChannel::post(std::function<void()> report)
{
    if (!m_state->enter())
        return;
    QMetaObject::invokeMethod(
        m_window,
        [state = m_state, report = std::move(report)] {
            if (!state->detached)
                report();
        },
        Qt::QueuedConnection);
    m_state->leave();
}

bool WorkerChannel::waitForStop(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_state->gate);
    return m_state->wake.wait_for(lock, bound, [this] { return m_state->stop.load(); });
}

void WorkerChannel::requestStop()
{
    {
        // Under the gate, so a worker about to wait cannot miss it.
        std::lock_guard lock(m_state->gate);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
}

bool WorkerChannel::stopRequested() const
{
    return m_state->stop.load();
}

const std::atomic<bool>* WorkerChannel::stopFlag() const
{
    return &m_state->stop;
}

int WorkerChannel::callsInFlight() const
{
    std::lock_guard lock(m_state->gate);
    return m_state->inFlight;
}

void WorkerChannel::detach()
{
    {
        std::lock_guard lock(m_state->gate);
        m_state->detached = true;
    }
    requestStop();
}

bool WorkerChannel::waitForEnd(QThread& worker, QDeadlineTimer deadline)
{
    Q_ASSERT(m_state->detached);
    Q_ASSERT(QThread::currentThread() == m_window->thread());
    bool ended = false;
    do {
        deliverWaitingReports();
        const qint64 slice = deadline.isForever() ? kWaitSliceMs
                                                  : std::clamp<qint64>(deadline.remainingTime(), 0, kWaitSliceMs);
        ended = worker.wait(QDeadlineTimer(slice));
    } while (!ended && !deadline.hasExpired());
    // No report can begin now; one already on its way is delivered before
    // the window may go away. The worker makes one call at a time, so the
    // one that runs below this wait is the only one there can be.
    while (callsInFlight() > 0 && !m_state->reporting) {
        deliverWaitingReports();
        QThread::yieldCurrentThread();
    }
    return ended;
}

void WorkerChannel::deliverWaitingReports()
{
    // Detached, they do nothing, and the worker goes on.
    QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
}

} // namespace quorvel

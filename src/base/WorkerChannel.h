#pragma once

#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace quorvel {

// The one way between a worker thread and its window.
//
// The worker's reports run on the window's thread: call() waits until its
// report has run there (Qt::BlockingQueuedConnection), post() goes on at
// once. A blocking call from the window's own thread would never return:
// it asserts, and outside a debug build it is logged and dropped.
//
// requestStop() asks the worker to stop: stopRequested() turns true, a
// waitForStop() ends at once and a fetch given stopFlag() as its cancel
// flag breaks off. The reports still reach the window, so it learns how
// the run ended. detach() is the window letting go (it closes, the program
// ends): the stop is requested and from then on no report runs; one already
// waiting for the window does nothing when it runs. A window that then
// waits for the worker uses waitForEnd(), which runs the reports the worker
// is blocked on while it waits, so neither waits for the other.
//
// Made on the window's thread and owned by the worker. `window` must
// outlive every report: a window that goes away first detaches and waits
// with waitForEnd(), after which no report of the worker reaches it.
class WorkerChannel
{
public:
    explicit WorkerChannel(QObject* window);
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel&) = delete;
    WorkerChannel& operator=(const WorkerChannel&) = delete;

    // Worker thread: runs `report` on the window's thread and returns once
    // it has run, or at once when it is dropped (after detach()).
    void call(const std::function<void()>& report);
    // Worker thread: queues `report` for the window's thread and returns at
    // once; dropped after detach(), also when already queued.
    void post(std::function<void()> report);
    // Worker thread: waits until a stop is requested, `bound` at the most.
    // True when one was.
    bool waitForStop(std::chrono::milliseconds bound);

    // Any thread.
    void requestStop();
    bool stopRequested() const;
    // Turns true with the stop: the cancel flag of the worker's fetches.
    // Lives as long as the channel.
    const std::atomic<bool>* stopFlag() const;
    // Reports handed towards the window and not yet back: a call until its
    // report has run or was dropped, a post until it is queued.
    int callsInFlight() const;

    // Window's thread: requestStop(), and no report runs any more.
    void detach();
    // Window's thread, after detach(): waits for `worker`, the thread that
    // reports through this channel, to end, until `deadline` at the most,
    // running meanwhile the reports it is blocked on. True when it ended.
    // Either way no report of it is in flight afterwards, unless the window
    // is inside that very report (a dialog it opened): then that one returns
    // when the dialog closes, and the worker, still running, goes on.
    bool waitForEnd(QThread& worker, QDeadlineTimer deadline);

private:
    struct State;

    void deliverWaitingReports();

    const std::shared_ptr<State> m_state;
    QObject* const m_window;
};

} // namespace quorvel

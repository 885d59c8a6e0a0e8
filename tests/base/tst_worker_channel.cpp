// The channel between a worker thread and its window, with real threads:
// where and when reports run, what a stop and a detach do to them, the
// wait of a worker woken by a stop, the count of calls in flight, and a
// window that waits for a worker blocked on a report to it.
#include "TempHome.h"
#include "base/WorkerChannel.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 10000;

enum class Send { Call, Post };
enum class Stop { Request, Detach };
// When the report is made: waiting for the window at the stop, or after it.
enum class Made { Before, After };

// A worker thread running `body`, waited for at the end of the test.
class Worker
{
public:
    explicit Worker(std::function<void()> body) : m_thread(QThread::create(std::move(body))) { m_thread->start(); }
    ~Worker() { m_thread->wait(); }
    QThread& thread() { return *m_thread; }

private:
    std::unique_ptr<QThread> m_thread;
};

void send(WorkerChannel& channel, Send how, const std::function<void()>& report)
{
    if (how == Send::Call)
        channel.call(report);
    else
        channel.post(report);
}

// The window's thread runs the reports waiting for it.
void deliver(QObject& window)
{
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
}

// Waits without running any event of this thread, so the reports stay
// waiting (QTRY_ macros would run them).
bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Send)
Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Made)

class TestWorkerChannel : public QObject
{
    Q_OBJECT

private slots:
    void reportRunsOnTheWindowThread_data();
    void reportRunsOnTheWindowThread();
    void reportsAfterAStop_data();
    void reportsAfterAStop();
    void stopWakesAWaitingWorker_data();
    void stopWakesAWaitingWorker();
    void callsInFlightCounts();
    void windowWaitsForAWorkerBlockedOnIt();
    void waitInsideTheWorkersOwnReportEnds();
    void callFromTheWindowThreadIsDropped();
};

void TestWorkerChannel::reportRunsOnTheWindowThread_data()
{
    QTest::addColumn<Send>("how");
    QTest::newRow("call") << Send::Call;
    QTest::newRow("post") << Send::Post;
}

// A call returns only after its report has run on the window's thread; a
// post returns at once and its report runs there later.
void TestWorkerChannel::reportRunsOnTheWindowThread()
{
    QFETCH(Send, how);
    QObject window;
    WorkerChannel channel(&window);
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> ranBeforeReturn{false};
    std::atomic<bool> returned{false};
    Worker worker([&] {
        send(channel, how, [&] { ranOn = QThread::currentThread(); });
        ranBeforeReturn = ranOn != nullptr;
        returned = true;
    });

    QTRY_VERIFY_WITH_TIMEOUT(returned && ranOn, kTimeoutMs);
    QCOMPARE(ranOn.load(), window.thread());
    QCOMPARE(ranBeforeReturn.load(), how == Send::Call);
}

void TestWorkerChannel::reportsAfterAStop_data()
{
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<Made>("made");
    QTest::addColumn<Send>("how");
    QTest::addColumn<bool>("runs");

    for (Send how : {Send::Call, Send::Post}) {
        const char* sent = how == Send::Call ? "call" : "post";
        QTest::addRow("stop requested, %s waiting", sent) << Stop::Request << Made::Before << how << true;
        QTest::addRow("stop requested, %s made after", sent) << Stop::Request << Made::After << how << true;
        QTest::addRow("detached, %s waiting", sent) << Stop::Detach << Made::Before << how << false;
        QTest::addRow("detached, %s made after", sent) << Stop::Detach << Made::After << how << false;
    }
}

// A stop alone leaves the reports running, so the window learns how the run
// ended; after a detach none runs, neither one already waiting for the
// window nor one made later, and a waiting call returns to its worker.
void TestWorkerChannel::reportsAfterAStop()
{
    QFETCH(Stop, stop);
    QFETCH(Made, made);
    QFETCH(Send, how);
    QFETCH(bool, runs);
    QObject window;
    WorkerChannel channel(&window);
    std::atomic<bool> ran{false};
    std::atomic<bool> sent{false};
    Worker worker([&] {
        if (made == Made::After) {
            while (!channel.stopRequested())
                QThread::msleep(1);
        }
        send(channel, how, [&] { ran = true; });
        sent = true;
    });
    // A call waits for the window; a post has been queued once it returned.
    if (made == Made::Before)
        QVERIFY(waitUntil([&] { return how == Send::Call ? channel.callsInFlight() == 1 : sent.load(); }));

    if (stop == Stop::Request)
        channel.requestStop();
    else
        channel.detach();
    QVERIFY(channel.stopRequested());
    QVERIFY(channel.stopFlag()->load());
    QTRY_VERIFY_WITH_TIMEOUT(sent.load(), kTimeoutMs);
    QVERIFY(worker.thread().wait(kTimeoutMs));
    deliver(window);
    QCOMPARE(ran.load(), runs);
}

void TestWorkerChannel::stopWakesAWaitingWorker_data()
{
    QTest::addColumn<Stop>("stop");
    QTest::newRow("stop requested") << Stop::Request;
    QTest::newRow("detached") << Stop::Detach;
}

// The worker's pause ends with the stop, not at its end.
void TestWorkerChannel::stopWakesAWaitingWorker()
{
    QFETCH(Stop, stop);
    QObject window;
    WorkerChannel channel(&window);
    QVERIFY(!channel.waitForStop(1ms));
    std::atomic<bool> waiting{false};
    std::atomic<bool> stopped{false};
    Worker worker([&] {
        waiting = true;
        stopped = channel.waitForStop(600s);
    });
    QTRY_VERIFY_WITH_TIMEOUT(waiting.load(), kTimeoutMs);

    if (stop == Stop::Request)
        channel.requestStop();
    else
        channel.detach();
    QVERIFY(worker.thread().wait(kTimeoutMs));
    QVERIFY(stopped.load());
    QVERIFY(channel.waitForStop(600s)); // at once, once stopped
}

// A call counts from the moment it is handed over until its report has run.
void TestWorkerChannel::callsInFlightCounts()
{
    QObject window;
    WorkerChannel channel(&window);
    std::atomic<int> inReport{-1};
    Worker worker([&] { channel.call([&] { inReport = channel.callsInFlight(); }); });
    QVERIFY(waitUntil([&] { return channel.callsInFlight() == 1; }));
    QThread::msleep(50); // the window runs no event: the call stays in flight
    QCOMPARE(channel.callsInFlight(), 1);

    deliver(window);
    QCOMPARE(inReport.load(), 1);
    QVERIFY(worker.thread().wait(kTimeoutMs));
    QCOMPARE(channel.callsInFlight(), 0);
}

// The window that ends waits for a worker blocked on a report to it; the
// wait runs that report, dropped, so neither waits for the other.
void TestWorkerChannel::windowWaitsForAWorkerBlockedOnIt()
{
    QObject window;
    WorkerChannel channel(&window);
    std::atomic<int> ran{0};
    std::atomic<int> made{0};
    Worker worker([&] {
        for (int i = 0; i < 3; ++i) {
            ++made;
            channel.call([&] { ++ran; });
        }
    });
    QVERIFY(waitUntil([&] { return channel.callsInFlight() == 1; }));

    channel.detach();
    QVERIFY(channel.waitForEnd(worker.thread(), QDeadlineTimer(kTimeoutMs)));
    QVERIFY(worker.thread().isFinished());
    QCOMPARE(made.load(), 3);
    QCOMPARE(ran.load(), 0);
    QCOMPARE(channel.callsInFlight(), 0);
}

// The window ends while it is inside the worker's own report (a dialog
// with its own event loop): the wait ends at its deadline instead of
// waiting forever for a report that returns only after it, and the worker
// goes on once the report has returned.
void TestWorkerChannel::waitInsideTheWorkersOwnReportEnds()
{
    QObject window;
    WorkerChannel channel(&window);
    std::atomic<QThread*> workerThread{nullptr};
    bool waitEnded = true;
    std::atomic<bool> laterRan{false};
    Worker worker([&] {
        workerThread = QThread::currentThread();
        channel.call([&] {
            QEventLoop dialog;
            QTimer::singleShot(0, &dialog, [&] {
                channel.detach();
                waitEnded = channel.waitForEnd(*workerThread, QDeadlineTimer(200));
                dialog.quit();
            });
            dialog.exec();
        });
        channel.call([&] { laterRan = true; });
    });

    QTRY_VERIFY_WITH_TIMEOUT(worker.thread().isFinished(), kTimeoutMs);
    QVERIFY(!waitEnded);
    QVERIFY(!laterRan);
    QCOMPARE(channel.callsInFlight(), 0);
}

// A blocking report from the window's own thread would never return.
void TestWorkerChannel::callFromTheWindowThreadIsDropped()
{
#ifndef QT_NO_DEBUG
    QSKIP("A debug build asserts instead");
#endif
    QObject window;
    WorkerChannel channel(&window);
    bool ran = false;
    channel.call([&] { ran = true; });
    QVERIFY(!ran);
    QCOMPARE(channel.callsInFlight(), 0);
}

QUORVEL_TEST_MAIN(TestWorkerChannel)
#include "tst_worker_channel.moc"

/*
 * Runs one alert's check on its own thread: check() builds the request, fetches, and hands the
 * answer to ProcessResponse, which reports back through this object as its CheckSession. Reports
 * pass through marshal(), which blocks the worker until the UI thread has run them. The stop flag
 * ties both sides together: it cancels fetches, ends the retry pause and drops reports, while
 * m_gate keeps its setting in step with the count of calls in flight.
 */
#include "checking/CheckWorker.h"

#include "base/GenerationToken.h"
#include "base/Logging.h"
#include "checking/CheckReporter.h"
#include "checking/Notices.h"
#include "alerts/PriceDropOption.h"
#include "checking/SearchRequest.h"
#include "platform/ThreadPriority.h"

#include <QNetworkAccessManager>
#include <QUrl>
#include <exception>

namespace quorvel {

namespace {
const QString kStatusLoading = QStringLiteral("Loading settings");
const QString kStatusFetching = QStringLiteral("Fetching data");
const QString kStatusWaiting = QStringLiteral("Error - waiting 10 sec");
} // namespace

CheckWorker::CheckWorker(const QString& alertName, qint32 alertId, const QString& keywords,
                           CheckReporter& reporter, QObject* uiContext, QObject* parent)
    : QThread(parent)
    , m_alertId(alertId)
    , m_alertName(alertName)
    , m_keywords(keywords)
    , m_reporter(reporter)
    , m_uiContext(uiContext)
{
    Q_ASSERT(uiContext);
    m_item.parent = alertId;
    m_item.token = GenerationToken();
}

CheckWorker::~CheckWorker() = default;

void CheckWorker::setTiming(const CheckTiming& timing)
{
    m_timing = timing;
}

void CheckWorker::RequestStop()
{
    {
        // Without the lock the flag could turn between the waiter's test of it and its falling
        // asleep; the wake-up would be lost and the pause would run its full length.
        std::lock_guard lock(m_gate);
        m_stop = true;
    }
    m_wake.notify_all();
}

int CheckWorker::callsInFlight() const
{
    std::lock_guard lock(m_gate);
    return m_callsInFlight;
}

void CheckWorker::run()
{
    // A pass starts many checks at once; the window must still answer.
    LowerCurrentThreadPriority();
    runCheck();
}

void CheckWorker::runCheck()
{
    QUORVEL_LOG_SCOPE(lcChecking);
    {
        // Made here because a QNetworkAccessManager belongs to the thread that creates it, and
        // this worker object itself belongs to the thread that constructed it.
        QNetworkAccessManager client;
        m_client = &client;
        try {
            check();
        } catch (const std::exception& e) {
            // An exception that left run() would end the whole program; caught here, it still lets
            // the final report follow.
            LogError(lcChecking, QStringLiteral("Check of \"%1\" failed: %2").arg(m_alertName, QString::fromLocal8Bit(e.what())));
        }
        m_client = nullptr;
    }
    FinishCheck();
}

void CheckWorker::check()
{
    ShowStatus(kStatusLoading);
    CheckRequest request = BuildSearchRequest(m_alertId, m_keywords);
    request.priceDrops = PriceDropsOn(m_alertId);
    if (request.refused) {
        ShowNotice(RefusalNotice(m_alertName));
        return;
    }
    ShowStatus(kStatusFetching);
    QString response = FetchText(request.url);
    // FetchText has already tried up to twice by itself, so this repeat brings a check to at most
    // four attempts. A cancelled fetch gives kFetchError too, hence the second test.
    if (response == kFetchError && !StopRequested()) {
        ShowStatus(kStatusWaiting);
        waitBeforeRetry();
        response = FetchText(request.url);
    }
    // Stands before the error test so that a cancelled fetch is not taken for a service that gave
    // no answer. An answer that arrived whole just before the stop is left unprocessed too.
    if (StopRequested())
        return;
    if (response == kFetchError) {
        // Ending as a plain "Idle" would pass for a check that found nothing.
        ShowNotice(NoAnswerNotice(m_alertName, m_alertId, QUrl(request.url).authority(), m_fetchFailure));
        return;
    }
    const QString problem = ProcessResponse(response, m_alertName, request, m_item, *this);
    // An answer that cannot be read must not pass for a check that found nothing.
    if (!problem.isEmpty())
        ShowNotice(UnreadableAnswerNotice(m_alertName, m_alertId, problem));
}

void CheckWorker::waitBeforeRetry()
{
    std::unique_lock lock(m_gate);
    // The predicate is tested before sleeping, so an earlier stop ends the pause at once, and a
    // spurious wake-up does not cut it short.
    m_wake.wait_for(lock, m_timing.retryDelay, [this] { return m_stop.load(); });
}

bool CheckWorker::marshal(const std::function<void()>& call)
{
    {
        // Test and count share one lock: once RequestStop() has returned, a call is either counted
        // already or refused, so a count of zero stays zero. CheckWorkers::StopAll relies on this.
        std::lock_guard lock(m_gate);
        if (m_stop)
            return false;
        ++m_callsInFlight;
    }
    // A blocking call onto the thread that runs it would never return.
    const bool onUiThread = QThread::currentThread() == m_uiContext->thread();
    Q_ASSERT_X(!onUiThread, "CheckWorker", "reports are made from the worker thread only");
    if (onUiThread) {
        LogError(lcChecking, QStringLiteral("Report made on the UI thread was dropped"));
    } else {
        // Capturing the call by reference holds only because the blocking connection keeps this
        // frame alive until the lambda has returned.
        QMetaObject::invokeMethod(
            m_uiContext,
            [this, &call] {
                // The stop may have come while the call sat in the queue; it then does nothing,
                // but its return still releases the worker.
                if (!m_stop)
                    call();
            },
            Qt::BlockingQueuedConnection);
    }
    {
        std::lock_guard lock(m_gate);
        --m_callsInFlight;
    }
    return !onUiThread;
}

void CheckWorker::ShowStatus(const QString& text)
{
    marshal([&] { m_reporter.ShowStatus(m_alertName, m_alertId, text); });
}

void CheckWorker::ShowNotice(const QString& noticeText)
{
    marshal([&] { m_reporter.ShowNotice(noticeText); });
}

void CheckWorker::PlayAlertSound()
{
    marshal([&] { m_reporter.PlayAlertSound(); });
}

void CheckWorker::ShowNewItems(const NewItems& found)
{
    marshal([&] { m_reporter.ShowNewItems(found); });
}

void CheckWorker::ShowPriceDrop(const PriceDrop& drop)
{
    marshal([&] { m_reporter.ShowPriceDrop(drop); });
}

void CheckWorker::FinishCheck()
{
    marshal([&] { m_reporter.FinishCheck(m_alertName, m_alertId); });
}

QString CheckWorker::FetchText(const QString& address)
{
    Q_ASSERT(m_client);
    FetchOptions options = m_timing.fetch;
    // Replaces any flag given through setTiming, so that RequestStop() reaches the running
    // request.
    options.cancel = &m_stop;
    // The qualified name is needed: inside the class, plain FetchText finds this member, which
    // hides the free function.
    return quorvel::FetchText(address, *m_client, options, &m_fetchFailure);
}

QDateTime CheckWorker::Now() const
{
    return QDateTime::currentDateTime();
}

bool CheckWorker::StopRequested() const
{
    return m_stop.load();
}

} // namespace quorvel

#include "checking/CheckWorker.h"

#include "alerts/PriceDropOption.h"
#include "base/GenerationToken.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "checking/CheckReporter.h"
#include "checking/Notices.h"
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

CheckWorker::CheckWorker(const QString& alertName, qint32 alertId, const QString& keywords, CheckReporter& reporter,
                         QObject* uiContext, QObject* parent)
    : QThread(parent)
    , m_alertId(alertId)
    , m_alertName(alertName)
    , m_keywords(keywords)
    , m_reporter(reporter)
    , m_uiContext(uiContext)
{
    Q_ASSERT(uiContext);
    m_item.alertId = alertId;
    m_item.runToken = generationToken();
}

CheckWorker::~CheckWorker() = default;

void CheckWorker::setTiming(const CheckTiming& timing)
{
    m_timing = timing;
}

void CheckWorker::requestStop()
{
    {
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
    lowerCurrentThreadPriority();
    runCheck();
}

void CheckWorker::runCheck()
{
    QUORVEL_LOG_SCOPE(lcChecking);
    {
        QNetworkAccessManager client;
        m_client = &client;
        try {
            check();
        } catch (const std::exception& e) {
            logError(lcChecking,
                     QStringLiteral("Check of \"%1\" failed: %2").arg(m_alertName, QString::fromLocal8Bit(e.what())));
        }
        m_client = nullptr;
    }
    finishCheck();
}

void CheckWorker::check()
{
    showStatus(kStatusLoading);
    CheckRequest request = buildSearchRequest(m_alertId, m_keywords);
    request.priceDrops = priceDropsOn(m_alertId);
    if (request.refused) {
        showNotice(refusalNotice(m_alertName));
        return;
    }
    showStatus(kStatusFetching);
    QString response = fetchText(request.url);
    if (response == kFetchError && !stopRequested()) {
        showStatus(kStatusWaiting);
        waitBeforeRetry();
        response = fetchText(request.url);
    }
    if (stopRequested())
        return;
    if (response == kFetchError) {
        // Ending as a plain "Idle" would pass for a check that found nothing.
        showNotice(noAnswerNotice(m_alertName, m_alertId, QUrl(request.url).authority(), m_fetchFailure));
        return;
    }
    const QString problem = processResponse(response, m_alertName, request, m_item, *this);
    // An answer that cannot be read must not pass for a check that found nothing.
    if (!problem.isEmpty())
        showNotice(unreadableAnswerNotice(m_alertName, m_alertId, problem));
}

void CheckWorker::waitBeforeRetry()
{
    std::unique_lock lock(m_gate);
    m_wake.wait_for(lock, m_timing.retryDelay, [this] { return m_stop.load(); });
}

bool CheckWorker::marshal(const std::function<void()>& call)
{
    {
        std::lock_guard lock(m_gate);
        if (m_stop)
            return false;
        ++m_callsInFlight;
    }
    // A blocking call onto the thread that runs it would never return.
    const bool onUiThread = QThread::currentThread() == m_uiContext->thread();
    Q_ASSERT_X(!onUiThread, "CheckWorker", "reports are made from the worker thread only");
    if (onUiThread) {
        logError(lcChecking, QStringLiteral("Report made on the UI thread was dropped"));
    } else {
        QMetaObject::invokeMethod(
            m_uiContext,
            [this, &call] {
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

void CheckWorker::showStatus(const QString& text)
{
    marshal([&] { m_reporter.showStatus(m_alertName, m_alertId, text); });
}

void CheckWorker::showNotice(const QString& noticeText)
{
    marshal([&] { m_reporter.showNotice(noticeText); });
}

void CheckWorker::playAlertSound()
{
    marshal([&] { m_reporter.playAlertSound(); });
}

void CheckWorker::showNewItems(const NewItems& found)
{
    marshal([&] { m_reporter.showNewItems(found); });
}

void CheckWorker::showPriceDrop(const PriceDrop& drop)
{
    marshal([&] { m_reporter.showPriceDrop(drop); });
}

void CheckWorker::finishCheck()
{
    marshal([&] { m_reporter.finishCheck(m_alertName, m_alertId); });
}

QString CheckWorker::fetchText(const QString& address)
{
    Q_ASSERT(m_client);
    FetchOptions options = m_timing.fetch;
    options.cancel = &m_stop;
    return quorvel::fetchText(address, *m_client, options, &m_fetchFailure);
}

QDateTime CheckWorker::now() const
{
    return QDateTime::currentDateTime();
}

bool CheckWorker::stopRequested() const
{
    return m_stop.load();
}

} // namespace quorvel

/*
 * Runs the check of one alert on its own thread and relays its reports through m_channel. run()
 * lowers the priority, runCheck() sets up the client and catches exceptions, and check() goes from
 * request to fetch to processing. The processing gets the worker itself as its session, so its
 * reports and any further fetches take the same way. finishCheck() follows once the client is
 * gone, whether check() returned or threw a standard exception.
 */
#include "checking/CheckWorker.h"

#include "alerts/PriceDropOption.h"
#include "base/GenerationToken.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "checking/CheckReporter.h"
#include "checking/ResponseProcessing.h"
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
    , m_channel(uiContext)
{
    // Set once for the whole check: clearItem leaves both alone, so they last from item to item.
    m_item.alertId = alertId;
    m_item.runToken = generationToken();
}

CheckWorker::~CheckWorker() = default;

void CheckWorker::setTiming(const CheckTiming& timing)
{
    m_timing = timing;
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
        // Made here because the constructor runs on the creating thread, and a
        // QNetworkAccessManager must be used on the thread it belongs to.
        QNetworkAccessManager client;
        m_client = &client;
        // An exception leaving run() would end the program; caught here it costs only this check,
        // which still reports its end.
        try {
            check();
        } catch (const std::exception& e) {
            logError(lcChecking,
                     QStringLiteral("Check of \"%1\" failed: %2").arg(m_alertName, QString::fromLocal8Bit(e.what())));
        }
        // The client is destroyed at the end of this block, so the pointer must not outlive it;
        // the assertion in fetchText relies on that.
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
        showNotice({m_alertName, m_alertId, CheckNotice::Refused{}});
        return;
    }
    showStatus(kStatusFetching);
    FetchResult response = fetchText(request.url);
    // The free fetchText already makes up to two attempts, so with this repeat the service is
    // asked at most four times.
    if (!response.succeeded() && !stopRequested()) {
        showStatus(kStatusWaiting);
        // When a stop ends the pause, the second fetch is refused before anything is sent.
        m_channel.waitForStop(m_timing.retryDelay);
        response = fetchText(request.url);
    }
    // Tested before the failure below, because a cancelled fetch has failed too and must not be
    // told as a missing answer.
    if (stopRequested())
        return;
    if (!response.succeeded()) {
        // Ending as a plain "Idle" would pass for a check that found nothing.
        showNotice(
            {m_alertName, m_alertId, CheckNotice::NoAnswer{QUrl(request.url).authority(), response.failure().message}});
        return;
    }
    const QString problem = processResponse(response.body(), m_alertName, request, m_item, *this);
    // An answer that cannot be read must not pass for a check that found nothing.
    if (!problem.isEmpty())
        showNotice({m_alertName, m_alertId, CheckNotice::UnreadableAnswer{problem}});
}

void CheckWorker::showStatus(const QString& text)
{
    // Capturing by reference is sound here because the worker waits until the call is over; a call
    // that did not wait would need copies.
    m_channel.call([&] { m_reporter.showStatus(m_alertName, m_alertId, text); });
}

void CheckWorker::showNotice(const CheckNotice& notice)
{
    m_channel.call([&] { m_reporter.showNotice(notice); });
}

void CheckWorker::playAlertSound()
{
    m_channel.call([&] { m_reporter.playAlertSound(); });
}

void CheckWorker::showNewItems(const NewItems& found)
{
    m_channel.call([&] { m_reporter.showNewItems(found); });
}

void CheckWorker::showPriceDrop(const PriceDrop& drop)
{
    m_channel.call([&] { m_reporter.showPriceDrop(drop); });
}

void CheckWorker::finishCheck()
{
    m_channel.call([&] { m_reporter.finishCheck(m_alertName, m_alertId); });
}

FetchResult CheckWorker::fetchText(const QString& address)
{
    Q_ASSERT(m_client);
    // A copy, so that the stop flag can be put in without changing m_timing.
    FetchOptions options = m_timing.fetch;
    options.cancel = m_channel.stopFlag();
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    return quorvel::fetchText(address, *m_client, options);
}

QDateTime CheckWorker::now() const
{
    return QDateTime::currentDateTime();
}

bool CheckWorker::stopRequested() const
{
    return m_channel.stopRequested();
}

} // namespace quorvel

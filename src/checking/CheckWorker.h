#pragma once

#include "base/WorkerChannel.h"
#include "checking/AuctionItem.h"
#include "checking/CheckSession.h"
#include "checking/Fetch.h"

#include <QThread>
#include <chrono>

class QNetworkAccessManager;

namespace quorvel {

class CheckReporter;

// The pause before the repeated fetch and the limits of every request.
struct CheckTiming
{
    std::chrono::milliseconds retryDelay{10000};
    FetchOptions fetch; // its cancel flag is the worker's own stop request
};

// One check of one alert on a thread of its own: builds the request, fetches
// (once more after a pause when the service cannot be reached), stores the
// answer and reports to the main window. The reports (every call of
// CheckReporter) run on the thread of `uiContext` while the worker waits;
// finishCheck is always the last.
//
// Its HTTP client, database connection and XML reader are made inside the
// thread. Once its channel is detached (RunningChecks::stopAll) the running
// request is aborted, the pause ends and no further report reaches the
// window; one already waiting does nothing.
class CheckWorker : public QThread, private CheckSession
{
    Q_OBJECT
public:
    CheckWorker(const QString& alertName, qint32 alertId, const QString& keywords, CheckReporter& reporter,
                QObject* uiContext, QObject* parent = nullptr);
    ~CheckWorker() override;

    // Before start().
    void setTiming(const CheckTiming& timing);

    qint32 alertId() const { return m_alertId; }
    QString alertName() const { return m_alertName; }

    WorkerChannel& channel() { return m_channel; }

protected:
    void run() override;

private:
    void runCheck();
    void check();
    void finishCheck();

    // CheckSession
    void showStatus(const QString& text) override;
    void showNotice(const CheckNotice& notice) override;
    void playAlertSound() override;
    void showNewItems(const NewItems& found) override;
    void showPriceDrop(const PriceDrop& drop) override;
    FetchResult fetchText(const QString& address) override;
    QDateTime now() const override;
    bool stopRequested() const override;

    const qint32 m_alertId;
    const QString m_alertName;
    const QString m_keywords;
    CheckReporter& m_reporter;
    WorkerChannel m_channel;
    CheckTiming m_timing;
    AuctionItem m_item;
    QNetworkAccessManager* m_client = nullptr; // lives on the stack of run()
};

} // namespace quorvel

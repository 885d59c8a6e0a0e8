#pragma once

#include "checking/AuctionItem.h"
#include "checking/CheckSession.h"
#include "checking/Fetch.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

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
// answer and reports to the main window. The reports (showStatus,
// showNotice, playAlertSound, finishCheck) run on the thread of `uiContext`
// while the worker waits; finishCheck is always the last.
//
// Its HTTP client, database connection and XML reader are made inside the
// thread. After requestStop no further report reaches the window; a report
// already waiting is delivered only if the UI thread runs it before seeing
// the stop, and then does nothing.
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
    QString runToken() const { return m_item.runToken; }

    // Any thread. Aborts the running request, ends the pause, drops every
    // report not yet begun.
    void requestStop();
    // Reports handed to the UI thread and not yet returned.
    int callsInFlight() const;

protected:
    void run() override;

private:
    void runCheck();
    void check();
    void waitBeforeRetry();
    void finishCheck();
    // Runs `call` on the UI thread and waits for it; false when stopping.
    bool marshal(const std::function<void()>& call);

    // CheckSession
    void showStatus(const QString& text) override;
    void showNotice(const QString& noticeText) override;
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
    QObject* const m_uiContext;
    CheckTiming m_timing;
    AuctionItem m_item;
    QNetworkAccessManager* m_client = nullptr; // lives on the stack of run()

    std::atomic<bool> m_stop{false};
    mutable std::mutex m_gate;
    std::condition_variable m_wake;
    int m_callsInFlight = 0;
};

} // namespace quorvel

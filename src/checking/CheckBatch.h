#pragma once

#include "checking/CheckReporter.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace quorvel {

// The reporter of checks started together (one scheduler pass, "Check all
// now"). Status texts and final reports go on to the window at once; the
// news is held until the last check of the batch has ended, or until
// `bound` after the first held report, and then told at once: the new items
// of several alerts as one gathered notice, with the sound at most once,
// then the other notices in the order they came. What comes after that is
// passed on as it comes.
class CheckBatch : public QObject, public CheckReporter
{
    Q_OBJECT
public:
    CheckBatch(CheckReporter& reporter, std::chrono::milliseconds bound, QObject* parent = nullptr);

    // A check of the batch has started, or has ended (its last report ran).
    void checkStarted();
    void checkEnded();
    // No further check joins the batch.
    void close();
    // Drops what is held; nothing further reaches the window (program end).
    void drop();
    // Closed, every check ended and the news told: the batch can go.
    bool done() const { return m_closed && m_running == 0 && m_told; }

    // CheckReporter
    void showStatus(const QString& alertName, qint32 alertId, const QString& text) override;
    void showNotice(const CheckNotice& notice) override;
    void playAlertSound() override;
    void showNewItems(const NewItems& found) override;
    void showGatheredNewItems(const QList<NewItems>& found) override;
    void showPriceDrop(const PriceDrop& drop) override;
    void finishCheck(const QString& alertName, qint32 alertId) override;

signals:
    // done() has turned true.
    void finished();

private:
    void hold(std::function<void()> report);
    void tellIfDue();
    void tell();

    CheckReporter& m_reporter;
    QTimer m_bound;
    QList<NewItems> m_found;
    std::vector<std::function<void()>> m_held; // other notices, in order
    bool m_soundWanted = false;
    int m_running = 0;
    bool m_closed = false;
    bool m_told = false;
    bool m_dropped = false;
};

} // namespace quorvel

#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace quorvel::service {

// SIGTERM and SIGINT turned into a signal on the event loop (the handler
// only writes a byte into a socket pair), so the service can stop in order:
// drain its answers, give back what it holds, exit 0. One at a time.
class StopSignal final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject* parent = nullptr);
    ~StopSignal() override;

signals:
    void stopAsked();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quorvel::service

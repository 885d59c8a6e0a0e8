#pragma once

#include "storage/DatabaseHealth.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

namespace quorvel {

class HealthCheckThread;

// The whole check of the database while the program runs. The start-up reads
// a large file only in part, so that starting stays quick whatever the data;
// this check reads the rest on a thread of its own, on a read-only
// connection, once, some time after it is started. Damage it finds is written
// down beside the database (markDamaged), so the next start repairs it, and
// reported once.
class DatabaseHealthWatch : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseHealthWatch(const QString& databasePath, QObject* parent = nullptr);
    // Stops a running check and waits for its thread.
    ~DatabaseHealthWatch() override;
    DatabaseHealthWatch(const DatabaseHealthWatch&) = delete;
    DatabaseHealthWatch& operator=(const DatabaseHealthWatch&) = delete;

    // Runs the check `delay` from now (once; a second call moves the time).
    void startAfter(std::chrono::milliseconds delay);
    // Ends a waiting or running check at once; a stopped check reports
    // nothing. Returns when its thread has ended.
    void stop();

signals:
    // The check found damage; `problem` holds its first findings.
    void damageFound(const QString& problem);
    // The check ended with this verdict (also Stopped).
    void checked(quorvel::HealthVerdict verdict);

private:
    void begin();
    void end();

    QString m_databasePath;
    QTimer m_delay;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<HealthCheckThread> m_thread;
};

} // namespace quorvel

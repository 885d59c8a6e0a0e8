/*
 * Runs one database check on a worker thread, begun by a single-shot timer and cut short through a
 * shared atomic flag. startAfter arms the timer, begin creates the thread, and the thread's
 * finished signal leads to end, which logs the outcome and emits the results. m_thread is never
 * reset, which is what limits a watch to one check.
 */
#include "storage/DatabaseHealthWatch.h"

#include "base/Logging.h"
#include "platform/ThreadPriority.h"

#include <QThread>

namespace quorvel {

class HealthCheckThread : public QThread
{
public:
    HealthCheckThread(const QString& databasePath, const std::atomic<bool>& stop)
        : m_databasePath(databasePath), m_stop(stop)
    {
    }

    // Read once the thread has finished.
    const DatabaseHealth& health() const { return m_health; }

protected:
    void run() override
    {
        // Reading every page of a large file must not slow the window.
        lowerCurrentThreadPriority();
        m_health = checkDatabase(m_databasePath, CheckDepth::Whole, CheckOptions{true, &m_stop});
    }

private:
    const QString m_databasePath;
    // Refers to the watch's own flag, so a stop() made later reaches a running check; the watch
    // must outlive the thread.
    const std::atomic<bool>& m_stop;
    DatabaseHealth m_health;
};

DatabaseHealthWatch::DatabaseHealthWatch(const QString& databasePath, QObject* parent)
    : QObject(parent), m_databasePath(databasePath)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &DatabaseHealthWatch::begin);
}

DatabaseHealthWatch::~DatabaseHealthWatch()
{
    stop();
}

void DatabaseHealthWatch::startAfter(std::chrono::milliseconds delay)
{
    if (m_thread)
        return; // runs once
    // Clears an earlier stop(), so a check cancelled while still waiting can be armed again.
    m_stop = false;
    m_delay.start(delay);
}

void DatabaseHealthWatch::stop()
{
    m_delay.stop();
    // Must be set before the wait, which would otherwise last until the whole file is read.
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void DatabaseHealthWatch::begin()
{
    if (m_thread || m_stop)
        return;
    logMessage(lcStorage, QStringLiteral("Checking the whole database"));
    m_thread = std::make_unique<HealthCheckThread>(m_databasePath, m_stop);
    connect(m_thread.get(), &QThread::finished, this, &DatabaseHealthWatch::end);
    m_thread->start();
}

void DatabaseHealthWatch::end()
{
    const DatabaseHealth& health = m_thread->health();
    // Only Damaged leaves a marker; missing tables, an unreadable file or a stopped check go to
    // the log without one.
    if (health.verdict == HealthVerdict::Damaged) {
        logError(lcStorage, QStringLiteral("The whole check found damage: ") + health.problem);
        if (!markDamaged(m_databasePath, health.problem))
            logError(lcStorage, QStringLiteral("Cannot note the damage for the next start"));
        emit damageFound(health.problem);
    } else {
        logValue(lcStorage, QStringLiteral("whole check"),
                 health.problem.isEmpty() ? QStringLiteral("nothing found") : health.problem);
    }
    emit checked(health.verdict);
}

} // namespace quorvel

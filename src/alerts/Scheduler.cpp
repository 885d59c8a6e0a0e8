/*
 * Decides from a row's cell texts and a tick count what the scheduler does next; it keeps no state
 * and starts no check itself. The status cell doubles as the row's state, because updateSchedule
 * recognises a waiting row by the text countdownText wrote there earlier. When several alerts
 * start together, spreadFirstChecks gives their delays, and lastCheckDueIn turns a delay into the
 * last-check tick that updateSchedule measures from.
 */
#include "alerts/Scheduler.h"

#include <QHash>

namespace quorvel {

namespace {

const QString kIdle = QStringLiteral("Idle");
const QString kCountdownMark = QStringLiteral("min(s)");

// countdownText must go on writing this mark, or a row would drop out of the schedule after its
// first countdown.
bool takesPart(const QString& status)
{
    return status == kIdle || status.contains(kCountdownMark);
}

} // namespace

QString countdownText(qint64 remainingMs)
{
    // For 90000 ms, 90000 / 59940 gives 1 minute and 90000 / 999 = 90, modulo 60, gives 30
    // seconds.
    const qint64 minutes = (remainingMs / 59940) % 60;
    const qint64 seconds = (remainingMs / 999) % 60;
    return QString::number(minutes) + QStringLiteral(" min(s) and ") + QString::number(seconds)
           + QStringLiteral(" seconds");
}

ScheduleStep updateSchedule(const ScheduleCells& cells, qint64 now)
{
    if (!takesPart(cells.status))
        return {};
    if (cells.interval == QLatin1String("0") || cells.interval.isEmpty())
        return {ScheduleStep::SetStatus, kIdle};

    bool lastCheckOk = false;
    bool intervalOk = false;
    const qint64 lastCheck = cells.lastCheck.toLongLong(&lastCheckOk);
    const qint64 interval = cells.interval.toLongLong(&intervalOk);
    if (!lastCheckOk || !intervalOk)
        return {ScheduleStep::Fail, {}};

    const qint64 elapsed = now - lastCheck;
    // An elapsed time equal to the interval already starts the check, so no countdown is written
    // for zero time left.
    if (elapsed < interval)
        return {ScheduleStep::SetStatus, countdownText(interval - elapsed)};
    return {ScheduleStep::StartCheck, {}};
}

QList<qint64> spreadFirstChecks(const QList<qint64>& intervals)
{
    QHash<qint64, qint64> sharing; // interval -> how many alerts share it
    for (const qint64 interval : intervals)
        ++sharing[interval];
    QHash<qint64, qint64> placed;
    QList<qint64> dueIn;
    dueIn.reserve(intervals.size());
    for (const qint64 interval : intervals) {
        const qint64 rank = ++placed[interval];
        // Three alerts of 60000 ms get 20000, 40000 and 60000.
        dueIn.append(interval > 0 ? interval * rank / sharing.value(interval) : 0);
    }
    return dueIn;
}

qint64 lastCheckDueIn(qint64 now, qint64 interval, qint64 dueIn)
{
    // With now 100000, interval 60000 and dueIn 20000 this gives 60000: 40000 ms count as elapsed
    // and 20000 remain.
    return now - interval + dueIn;
}

QString keywordsForAutomaticCheck(const QString& keywords)
{
    QString encoded = keywords;
    return encoded.replace(QLatin1Char(' '), QStringLiteral("%20"));
}

} // namespace quorvel

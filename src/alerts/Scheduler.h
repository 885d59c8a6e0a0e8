#pragma once

#include <QList>
#include <QString>

namespace quorvel {

// The three run-time cells of an alert row that the scheduler reads.
struct ScheduleCells
{
    QString status; // "Idle", a countdown, a check's progress text, or empty
    QString lastCheck; // tick count of the last check (or of the list load)
    QString interval; // automatic interval in milliseconds; "0" = none
};

// What one scheduler step does to a row.
struct ScheduleStep
{
    enum Kind {
        LeaveAlone, // a check runs, or the row has not been checked yet
        SetStatus, // write status into the status cell
        StartCheck, // the interval has passed: start a check
        Fail // a cell cannot be read as a number
    };
    Kind kind = LeaveAlone;
    QString status;
};

// The scheduler step for one row at tick count now. Only rows showing "Idle"
// or a countdown take part. An empty interval cell (an alert added in this
// run and not saved yet) counts as "0": the row is idle until it is saved.
ScheduleStep updateSchedule(const ScheduleCells& cells, qint64 now);

// "<m> min(s) and <s> seconds" for the time left. The divisors 59940 and 999
// are the ones users have always seen, so an hour reads "0 min(s) and 3 seconds".
QString countdownText(qint64 remainingMs);

// When each of several alerts that start together (a list load, an import,
// checks started in one go) is next due, in milliseconds from that moment,
// so their checks do not all fall due at once. Alerts with the same interval
// share it out: the k-th of n (in the order given, from 0) is due after
// (k + 1) / n of it, the last after the whole interval; each keeps its own
// interval after that. An interval of 0 (no automatic mode) gives 0.
QList<qint64> spreadFirstChecks(const QList<qint64>& intervals);

// The last-check tick count that makes a row with this interval due `dueIn`
// milliseconds after `now`.
qint64 lastCheckDueIn(qint64 now, qint64 interval, qint64 dueIn);

// The keywords as an automatic check hands them on: every space as "%20".
QString keywordsForAutomaticCheck(const QString& keywords);

} // namespace quorvel

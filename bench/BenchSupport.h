#pragma once
// What the window benchmarks share: a data folder prepared with alerts and
// stored results, and readings of memory and CPU over a process and all its
// descendants (the web engine runs in processes of its own).
#include <QDateTime>
#include <QString>
#include <functional>

namespace quorvel::test {
class ServiceProcess;
}

namespace quorvel::bench {

// Waits until the project's service listens and points the program at it;
// false, with the reason on stderr, when it does not come up.
bool serviceReady(test::ServiceProcess& service);

// Writes the template database to folder + "DB.mdb" and leaves it open as
// the program's database. False with a message on stderr on failure.
bool createDatabase(const QString& folder);

// Adds an alert whose time window is "Anytime", so that opening it shows
// every result stored for it; returns its id. (An alert added with the
// default window of 5 minutes shows none of storeResults' rows, which end
// 5 minutes to two days ahead.)
qint32 insertAnytimeAlert(const QString& name, const QString& keywords);

// Stores `count` results for the alert as a check would: ending within the
// next hours, every tenth one new, pictures on `pictureHost`.
void storeResults(qint32 alertId, int count, qint64 firstItemId, const QString& pictureHost,
                  const QDateTime& now = QDateTime::currentDateTime());

// Proportional set size in kilobytes of the process and every descendant.
qint64 processTreePssKb(qint64 pid);
// Prints each process of the tree with its PSS, for the log.
void printProcessTree(qint64 pid);
// CPU time in clock ticks used so far by the process and its descendants.
qint64 processTreeCpuTicks(qint64 pid);
qint64 clockTicksPerSecond();
// Percent of one core the process and its descendants use while this one
// only waits for `ms`.
double idleCpuPercent(int ms);

// Runs the event loop for `ms` and returns the longest time in milliseconds
// that the UI thread did not come back to it (a 5 ms timer's largest lateness).
double longestStallDuring(int ms);
// The same while waiting (at most timeoutMs) until `done` holds.
double longestStallUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace quorvel::bench

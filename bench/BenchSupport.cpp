/*
 * Prepares a database with alerts and results for a benchmark, and measures what a process tree
 * costs in memory and CPU and how long the UI thread stalls. createDatabase must succeed first,
 * because the inserts go into the database it opens. The memory and CPU readings come from /proc
 * and walk the process tree anew on every call, so two readings can cover different processes. The
 * stall readings run an event loop of their own on the calling thread and take the lateness of a
 * timer's ticks as the stall.
 */
#include "BenchSupport.h"

#include "ServiceProcess.h"
#include "TemplateDatabase.h"
#include "checking/LocalTime.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"
#include "storage/Template.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <unistd.h>

namespace quorvel::bench {

bool serviceReady(test::ServiceProcess& service)
{
    if (!service.waitUntilListening()) {
        std::fprintf(stderr, "service: %s\n", qPrintable(service.why()));
        return false;
    }
    service.pointProgramHere();
    return true;
}

bool createDatabase(const QString& folder)
{
    QDir().mkpath(folder);
    // The name is appended without a separator, so folder must end in a slash: "/tmp/x" would give
    // "/tmp/xDB.mdb".
    const QString path = folder + QStringLiteral("DB.mdb");
    QFile::remove(path);
    QString error;
    if (!writeResourceToFile(path, kTemplateResource, &error) || !database::open(path, &error)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

qint32 insertAnytimeAlert(const QString& name, const QString& keywords)
{
    constexpr qint32 kAnytime = 6;
    test::AlertFields fields;
    fields.name = name;
    fields.keywords = keywords;
    fields.timeWindow = kAnytime;
    return test::insertAlert(fields);
}

void storeResults(qint32 alertId, int count, qint64 firstItemId, const QString& pictureHost, const QDateTime& now)
{
    // One transaction holds the whole batch, so a large count does not pay for a commit per row.
    SqlTransaction transaction;
    SqlQuery query;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(firstItemId + i);
        // Times spread out with i: row 0 started 600 s ago and ends in 300 s, row 100 started 1300
        // s ago and ends in 4000 s.
        const QDateTime start = now.addSecs(-600 - i * 7);
        const QDateTime end = now.addSecs(300 + i * 37);
        // The values bind to :S0 to :S14 in the order of the column list, so both must change
        // together. Row 30, for example, gets price 111.50, buynow 50.00, 7 bids and status new;
        // rows whose i is not a multiple of 3 get a null buynow.
        sqlExec(
            query,
            QStringLiteral("INSERT into auctions (parent,pic,ebayid,startedTime,localST,endTime,localET,"
                           "auctiontitle,itemurl,price,buynow,sCurren,bidcount,token,status) "
                           "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12,:S13,:S14)"),
            {alertId, pictureHost + QStringLiteral("/img/") + id + QStringLiteral(".jpg"), id,
             start.toUTC().toString(Qt::ISODateWithMs), formatLocalTime(start), end.toUTC().toString(Qt::ISODateWithMs),
             formatLocalTime(end),
             QStringLiteral("Wholesale lot of %1 assorted phone cases, mixed colours, new in box").arg(i % 500 + 10),
             QStringLiteral("http://") + pictureHost + QStringLiteral("/itm/") + id,
             QString::number(1 + (i * 37) % 1000) + QStringLiteral(".50"),
             i % 3 ? QString() : QString::number(20 + i % 900) + QStringLiteral(".00"), QStringLiteral("USD"),
             QString::number(i % 23), QStringLiteral("BENCHTOKEN01"),
             i % 10 ? QStringLiteral("seen") : QStringLiteral("new")});
    }
    transaction.commit();
}

namespace {

// The kernel lists children by the thread that created them, so the files of the process's other
// threads are read besides the main one. A thread that ends before its file is opened is skipped.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : file.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                children << child.trimmed().toLongLong();
        }
    }
    return children;
}

// The service a benchmark starts is its child but no part of the program.
bool isService(qint64 pid)
{
    // The kernel cuts comm to 15 characters, which this name fills exactly; a longer one could not
    // match.
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "quorvel-service";
}

// The list is the result and the work queue at once: the loop reads its size afresh each time, so
// children appended here are visited later. Leaving out the service leaves out its descendants
// too.
QList<qint64> processTree(qint64 pid)
{
    QList<qint64> tree{pid};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const qint64 child : childrenOf(tree.at(i))) {
            if (!isService(child))
                tree << child;
        }
    }
    return tree;
}

// PSS divides shared pages among the processes that map them, so adding it up over a tree does not
// count them several times.
qint64 pssKb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The colon keeps out longer names such as Pss_Anon. "Pss:   1234 kB" gives 1234.
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 cpuTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // Fields after the command name, which may hold spaces: utime is the 14th field.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The cut makes index 0 the 3rd field, so 11 is utime and 12 is stime, the 15th.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

} // namespace

qint64 processTreePssKb(qint64 pid)
{
    qint64 total = 0;
    for (const qint64 member : processTree(pid))
        total += pssKb(member);
    return total;
}

void printProcessTree(qint64 pid)
{
    for (const qint64 member : processTree(pid)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(member));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray("?");
        std::printf("  %lld %s: %.1f MB\n", member, name.constData(), double(pssKb(member)) / 1024);
    }
}

qint64 processTreeCpuTicks(qint64 pid)
{
    qint64 total = 0;
    for (const qint64 member : processTree(pid))
        total += cpuTicks(member);
    return total;
}

qint64 clockTicksPerSecond()
{
    return sysconf(_SC_CLK_TCK);
}

double idleCpuPercent(int ms)
{
    const qint64 pid = QCoreApplication::applicationPid();
    const qint64 before = processTreeCpuTicks(pid);
    QElapsedTimer clock;
    clock.start();
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
    // Divides by the time measured, since the loop may end later than ms. At 100 ticks a second,
    // 30 ticks in 10 s give 3 percent.
    const double seconds = double(clock.elapsed()) / 1000;
    return 100.0 * double(processTreeCpuTicks(pid) - before) / double(clockTicksPerSecond()) / seconds;
}

double longestStallUntil(const std::function<bool()>& done, int timeoutMs)
{
    constexpr int kTickMs = 5;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A gap of 42 ms between ticks counts as a stall of 37. The time done() takes falls into
        // the next gap.
        longest = qMax(longest, double(now - last) / 1e6 - kTickMs);
        last = now;
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    ticker.start(kTickMs);
    loop.exec();
    return qMax(0.0, longest);
}

double longestStallDuring(int ms)
{
    QElapsedTimer clock;
    clock.start();
    return longestStallUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

} // namespace quorvel::bench

// A soak: many checks back to back against the real service, as weeks in
// the tray would run them. Prints how much memory, threads and open file
// descriptors grow per 1,000 checks after the first 1,000 (a flat program
// grows by about nothing), and the size of the write-ahead log at the end.
//
//   bench_soak [--checks N]   (default 10000; at least 2000)
#include "BenchFigures.h"
#include "ServiceProcess.h"
#include "checking/CheckReporter.h"
#include "checking/RunningChecks.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "storage/Template.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace quorvel;

namespace {

constexpr int kDefaultChecks = 10000;
constexpr int kAlerts = 20;
constexpr int kAtOnce = 4;
constexpr int kStep = 1000;

// The window's part of a check, without the window.
class QuietReporter : public CheckReporter
{
public:
    void showStatus(const QString&, qint32, const QString&) override { }
    void showNotice(const CheckNotice&) override { ++notices; }
    void playAlertSound() override { }
    void showNewItems(const NewItems&) override { ++notices; }
    void showPriceDrop(const PriceDrop&) override { ++notices; }
    void finishCheck(const QString&, qint32) override { }
    int notices = 0;
};

struct Usage
{
    double rssKiB = 0;
    double threads = 0;
    double descriptors = 0;
};

double statusField(const QByteArray& status, const QByteArray& name)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

Usage currentUsage()
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    return {statusField(text, "VmRSS"), statusField(text, "Threads"),
            double(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size())};
}

int checksAsked(int argc, char** argv)
{
    const int asked = int(bench::numberOption(argc, argv, "--checks", kDefaultChecks));
    // Whole thousands, at least two of them: growth is measured from the first.
    return std::max(asked / kStep, 2) * kStep;
}

QList<qint32> addAlerts()
{
    QList<qint32> ids;
    SqlQuery query;
    for (int i = 0; i < kAlerts; ++i) {
        const QString name = QStringLiteral("Soak %1").arg(i);
        sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords, country) VALUES (:S0, :S1, :S2)"),
                {name, QStringLiteral("lot %1").arg(i), QStringLiteral("United States")});
        sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
        ids << query.integer(QStringLiteral("id"));
    }
    return ids;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int checks = checksAsked(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DB.mdb"));
    QString error;
    if (!writeResourceToFile(path, kTemplateResource, &error) || !database::open(path, &error)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return 1;
    }
    test::ServiceProcess service;
    if (!service.waitUntilListening()) {
        std::fprintf(stderr, "the service did not start: %s\n", qPrintable(service.why()));
        return 1;
    }
    qputenv("QUORVEL_SERVICE_HOST", service.host().toLatin1());
    const QList<qint32> alerts = addAlerts();

    QuietReporter reporter;
    RunningChecks workers(reporter);
    CheckTiming timing;
    timing.retryDelay = std::chrono::milliseconds(100);
    workers.setTiming(timing);

    int started = 0;
    int ended = 0;
    QList<Usage> samples; // after every kStep checks
    QElapsedTimer clock;
    clock.start();
    const auto startNext = [&] {
        const qint32 id = alerts.at(started % kAlerts);
        workers.start(QStringLiteral("Soak %1").arg(started % kAlerts), id,
                      QStringLiteral("lot %1").arg(started % kAlerts));
        ++started;
    };
    // Samples are taken at quiet moments: at every kStep checks no new check
    // starts until the running ones have ended and their threads are gone.
    const auto startBatch = [&] {
        for (int i = 0; i < kAtOnce && started < checks; ++i)
            startNext();
    };
    const auto sample = [&] {
        samples << currentUsage();
        std::printf("%6d checks, %6.1f s: rss %8.0f KiB, threads %3.0f, descriptors %3.0f\n", ended,
                    clock.elapsed() / 1000.0, samples.last().rssKiB, samples.last().threads,
                    samples.last().descriptors);
        std::fflush(stdout);
        if (ended == checks)
            app.quit();
        else
            startBatch();
    };
    QObject::connect(&workers, &RunningChecks::checkEnded, &app, [&] {
        ++ended;
        if (started < checks && started % kStep != 0)
            startNext();
        else if (ended == started)
            QTimer::singleShot(200, &app, sample);
    });
    startBatch();
    app.exec();

    // Growth from the first sample (after 1,000 checks) to the last.
    const double steps = double(samples.size() - 1);
    const Usage& first = samples.first();
    const Usage& last = samples.last();
    std::printf("checks: %d, %d at once, %d alerts, %d notices, %.1f s\n", checks, kAtOnce, kAlerts, reporter.notices,
                clock.elapsed() / 1000.0);
    bench::printFigure("memory growth per 1000 checks", (last.rssKiB - first.rssKiB) / steps, "KiB");
    bench::printFigure("thread growth per 1000 checks", (last.threads - first.threads) / steps, "threads");
    bench::printFigure("descriptor growth per 1000 checks", (last.descriptors - first.descriptors) / steps, "fds");
    bench::printFigure("write-ahead log at the end", QFileInfo(path + QStringLiteral("-wal")).size() / 1024.0, "KiB",
                       "<= 4096");
    database::close();
    return 0;
}

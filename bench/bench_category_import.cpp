// Measures the category import: the service's feed of 50,000 categories
// (about 20 MB of XML) from the downloaded ZIP to committed rows, put in the
// place of the previous generation of 50,000 rows. Prints each phase and the
// whole (medians over several rounds), the import's peak memory, and how
// long saves of the window wait while an import runs.
#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "CategoryFeed.h"
#include "CategoryTree.h"
#include "categories/CategoryGeneration.h"
#include "categories/FeedArchive.h"
#include "categories/ImportSteps.h"
#include "storage/SqlQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

using namespace quorvel;
using quorvel::bench::median;
using quorvel::bench::numberOption;
using quorvel::bench::printFigure;

namespace {

constexpr int kCategories = 50000;
constexpr int kDefaultRounds = 5;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 where there is none.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Starts the peak resident size afresh (Linux: "5" resets VmHWM).
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Wall-clock and processor time of one phase: on a shared, busy machine the
// processor time tells what the phase costs when it has a core to itself.
class PhaseClock
{
public:
    PhaseClock() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpuStart = cpuMs();
    }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    double processorMs() const { return cpuMs() - m_cpuStart; }

private:
    // The whole process's, so that work the import hands to other threads counts.
    static double cpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }
    QElapsedTimer m_wall;
    double m_cpuStart = 0;
};

enum Phase { Unzip, Parse, Insert, Replace, Whole, PhaseCount };
const char* const kPhaseNames[PhaseCount] = {"unzip", "parse", "insert 50k rows", "replace the old 50k rows",
                                             "whole import"};

struct Round
{
    double wall[PhaseCount] = {};
    double cpu[PhaseCount] = {};
    int stored = 0;
};

// `storing`, when given, is true while the import writes to the database.
Round importOnce(const QString& archive, const QString& work, int round, std::atomic<bool>* storing = nullptr)
{
    Round r;
    const PhaseClock whole;
    PhaseClock phase;
    const auto lap = [&](Phase done) {
        r.wall[done] = phase.wallMs();
        r.cpu[done] = phase.processorMs();
        phase.restart();
    };
    QTemporaryDir runFolder(work + QStringLiteral("run-XXXXXX"));
    const QString feedPath = runFolder.filePath(kFeedFileName);
    const ArchiveExtraction extraction = extractFeedFile(archive, feedPath);
    lap(Unzip);
    if (!extraction.ok)
        qFatal("extraction failed: %s", qPrintable(extraction.error));
    const FeedLoad load = loadCategoryFeedFile(feedPath);
    lap(Parse);
    if (!load.ok)
        qFatal("feed refused: %s", qPrintable(load.error));
    if (storing)
        *storing = true;
    {
        CategoryGeneration generation(QStringLiteral("BENCH%1").arg(round, 7, 10, QLatin1Char('0')));
        r.stored = generation.insert(load.feed).stored;
        lap(Insert);
        if (!generation.replaceLive())
            qFatal("the new generation did not replace the old one");
        lap(Replace);
    }
    if (storing)
        *storing = false;
    r.wall[Whole] = whole.wallMs();
    r.cpu[Whole] = whole.processorMs();
    return r;
}

// How long saves of the window (writes on a connection of another thread)
// wait while an import stores its rows: one save every few milliseconds from
// the import's first write to its last. The longest wait, and the count.
struct SaveWaits
{
    double longestMs = 0;
    int saves = 0;
};

SaveWaits windowSaveWaits(const QString& archive, const QString& work, int round)
{
    SqlQuery query;
    if (!sqlExec(query, QStringLiteral("INSERT INTO alerts (name, keywords) VALUES ('Bench', 'lamp')")))
        qFatal("cannot add the alert");
    std::atomic<bool> storing{false};
    std::atomic<bool> finished{false};
    SaveWaits waits;
    const std::unique_ptr<QThread> window(QThread::create([&] {
        SqlQuery save;
        sqlSelect(save, QStringLiteral("SELECT COUNT(*) AS n FROM alerts")); // opens this thread's connection
        while (!storing && !finished)
            QThread::msleep(1);
        while (storing) {
            QElapsedTimer clock;
            clock.start();
            if (!sqlExec(save, QStringLiteral("UPDATE alerts SET keywords = 'desk lamp' WHERE name = 'Bench'")))
                qFatal("the save failed");
            waits.longestMs = std::max(waits.longestMs, double(clock.nsecsElapsed()) / 1e6);
            ++waits.saves;
            // A user's saves come seconds apart; this is many times more often.
            QThread::msleep(5);
        }
    }));
    window->start();
    importOnce(archive, work, round, &storing);
    finished = true;
    window->wait();
    return waits;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!quorvel::bench::openTemplateDatabase(dir.path()))
        return 1;

    const QString archive = dir.filePath(QStringLiteral("tmp.zip"));
    const QString work = dir.filePath(QStringLiteral("_tmp/"));
    QDir().mkpath(work);
    qint64 xmlBytes = 0;
    {
        const service::CategoryTree tree = service::CategoryTree::generate(7, kCategories);
        const QByteArray xml = service::writeCategoryXml(tree, 0);
        xmlBytes = xml.size();
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly) || file.write(service::zipOneFile(QStringLiteral("cats.xml"), xml)) < 0)
            qFatal("cannot write the archive");
        std::printf("feed: %d categories, %.1f MB of XML, %.1f MB zipped\n", int(tree.all().size()), xmlBytes / 1e6,
                    double(QFile(archive).size()) / 1e6);
    }

    // The first import gives the table the previous generation.
    importOnce(archive, work, 0);

    std::vector<double> wall[PhaseCount], cpu[PhaseCount];
    double peakMb = 0;
    const long long rounds = numberOption(argc, argv, "--rounds", kDefaultRounds);
    for (int round = 1; round <= rounds; ++round) {
        resetPeak();
        const qint64 baseKb = statusKb("VmRSS:");
        const Round r = importOnce(archive, work, round);
        peakMb = std::max(peakMb, double(statusKb("VmHWM:") - baseKb) / 1024.0);
        std::printf("round %d (%d rows):", round, r.stored);
        for (int p = 0; p < PhaseCount; ++p) {
            wall[p].push_back(r.wall[p]);
            cpu[p].push_back(r.cpu[p]);
            std::printf("  %s %.1f (processor %.1f)", kPhaseNames[p], r.wall[p], r.cpu[p]);
        }
        std::printf(" ms\n");
    }

    for (int p = 0; p < PhaseCount; ++p) {
        const QByteArray name = QByteArray(kPhaseNames[p]) + " (median)";
        printFigure(name.constData(), median(wall[p]), "ms", p == Whole ? "<= 500" : "");
        const QByteArray processor = QByteArray(kPhaseNames[p]) + ", processor time (median)";
        printFigure(processor.constData(), median(cpu[p]), "ms");
    }
    double longestWait = 0;
    int saves = 0;
    for (int round = 1; round <= rounds; ++round) {
        const SaveWaits waits = windowSaveWaits(archive, work, int(rounds) + round);
        longestWait = std::max(longestWait, waits.longestMs);
        saves += waits.saves;
    }
    std::printf("saves of the window during %lld imports: %d\n", rounds, saves);
    printFigure("longest wait of a concurrent alert save", longestWait, "ms", "<= 100");
    printFigure("import peak memory", peakMb, "MB");
    printFigure("peak memory / XML size", peakMb * 1024 * 1024 / double(xmlBytes), "x", "< 3");
    return 0;
}

// Measures the category import: the service's feed of 50,000 categories
// (about 20 MB of XML) from the downloaded ZIP to committed rows, with the
// previous generation of 50,000 rows deleted. Prints each phase and the whole
// (medians over several rounds) and the import's peak memory.
#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "CategoryFeed.h"
#include "CategoryTree.h"
#include "categories/CategoryImport.h"
#include "categories/FeedArchive.h"
#include "categories/ImportSteps.h"
#include "storage/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace quorvel;
using quorvel::bench::Median;
using quorvel::bench::PrintFigure;

namespace {

constexpr int kCategories = 50000;
constexpr int kRounds = 5;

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

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process so far: on a shared, busy machine it
// tells what the import costs when it has a core to itself.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

struct Round
{
    double unzip = 0, parse = 0, insert = 0, remove = 0, whole = 0, cpu = 0;
    int stored = 0;
};

Round importOnce(const QString& archive, const QString& work, int round)
{
    Round r;
    const double cpuStart = cpuMs();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer phase;
    phase.start();
    const ArchiveExtraction extraction = ExtractFeedArchive(archive, work);
    r.unzip = msSince(phase);
    if (!extraction.ok)
        qFatal("extraction failed: %s", qPrintable(extraction.error));
    phase.restart();
    const FeedLoad load = LoadCategoryFeedFile(work + kFeedFileName);
    r.parse = msSince(phase);
    if (!load.ok)
        qFatal("feed refused: %s", qPrintable(load.error));
    phase.restart();
    const QString token = QStringLiteral("BENCH%1").arg(round, 7, 10, QLatin1Char('0'));
    r.stored = InsertCategories(load.feed, token).stored;
    r.insert = msSince(phase);
    phase.restart();
    DeleteOtherGenerations(token);
    r.remove = msSince(phase);
    r.whole = msSince(whole);
    r.cpu = cpuMs() - cpuStart;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!quorvel::bench::OpenTemplateDatabase(dir.path()))
        return 1;

    const QString archive = dir.filePath(QStringLiteral("tmp.zip"));
    const QString work = dir.filePath(QStringLiteral("_tmp/"));
    qint64 xmlBytes = 0;
    {
        const service::CategoryTree tree = service::CategoryTree::Generate(7, kCategories);
        const QByteArray xml = service::WriteCategoryXml(tree, 0);
        xmlBytes = xml.size();
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly) || file.write(service::ZipOneFile(QStringLiteral("cats.xml"), xml)) < 0)
            qFatal("cannot write the archive");
        std::printf("feed: %d categories, %.1f MB of XML, %.1f MB zipped\n", int(tree.all().size()),
                    xmlBytes / 1e6, double(QFile(archive).size()) / 1e6);
    }

    // The first import gives the table the previous generation.
    importOnce(archive, work, 0);

    std::vector<double> unzip, parse, insert, remove, whole, cpu;
    double peakMb = 0;
    for (int round = 1; round <= kRounds; ++round) {
        resetPeak();
        const qint64 baseKb = statusKb("VmRSS:");
        const Round r = importOnce(archive, work, round);
        peakMb = std::max(peakMb, double(statusKb("VmHWM:") - baseKb) / 1024.0);
        unzip.push_back(r.unzip);
        parse.push_back(r.parse);
        insert.push_back(r.insert);
        remove.push_back(r.remove);
        whole.push_back(r.whole);
        cpu.push_back(r.cpu);
        std::printf("round %d: unzip %.1f  parse %.1f  insert %.1f (%d rows)  delete %.1f  whole %.1f ms"
                    "  (processor %.1f ms)\n",
                    round, r.unzip, r.parse, r.insert, r.stored, r.remove, r.whole, r.cpu);
    }

    PrintFigure("unzip (median)", Median(unzip), "ms");
    PrintFigure("parse (median)", Median(parse), "ms");
    PrintFigure("insert 50k rows (median)", Median(insert), "ms");
    PrintFigure("delete old 50k rows (median)", Median(remove), "ms");
    PrintFigure("whole import (median)", Median(whole), "ms", "<= 500");
    PrintFigure("whole import, processor time (median)", Median(cpu), "ms");
    PrintFigure("import peak memory", peakMb, "MB");
    PrintFigure("peak memory / XML size", peakMb * 1024 * 1024 / double(xmlBytes), "x", "< 3");
    return 0;
}

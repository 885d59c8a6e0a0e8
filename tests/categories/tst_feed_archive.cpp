// The downloaded archive is hostile until shown otherwise: only its feed is
// ever written, and a refused archive writes nothing, inside the work folder
// or outside it.
#include "FeedFixture.h"
#include "TempHome.h"
#include "categories/FeedArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

// Lets ArchiveProblem serve as a column type, so hostileArchives_data can store it in a row and
// QFETCH can read it back.
Q_DECLARE_METATYPE(quorvel::ArchiveProblem)

namespace {
using Entries = QList<QPair<QString, QByteArray>>;

// Every file and folder below the folder, with the files' contents.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // A QMap hands back its keys sorted, so callers can compare them with a fixed list whatever
    // order the file system gives.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// The fixed seed gives the same bytes on every run. Random bytes barely deflate, so an archive of
// them stays about as large as its content and meets the size cap without meeting the ratio cap.
QByteArray incompressible(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

const QByteArray kFeed = "<feed/>";

// Extracts into a fresh folder, as an import run does: its feed file, or
// none, and every name the folder then holds.
struct Extracted
{
    ArchiveExtraction result;
    QByteArray feed;
    QStringList folder;
};

Extracted extractInto(const QTemporaryDir& dir, const QByteArray& archive, const ArchiveLimits& limits = {})
{
    // The archive lies beside the run folder, not in it, so a snapshot of the run folder shows
    // just what the extraction wrote, and an entry that climbs one level lands in dir, where
    // hostileArchives looks as well.
    const QString archivePath = dir.filePath("tmp.zip");
    const QString run = dir.filePath("run");
    if (!writeFile(archivePath, archive) || !QDir().mkpath(run))
        qFatal("cannot prepare the archive");
    Extracted extracted;
    extracted.result = extractFeedFile(archivePath, run + "/cats.xml", limits);
    extracted.feed = readFile(run + "/cats.xml");
    extracted.folder = snapshot(run).keys();
    return extracted;
}
} // namespace

class TestFeedArchive : public QObject
{
    Q_OBJECT
private slots:
    // Only the feed is written; what else the archive holds stays in it.
    void writesTheFeedAlone_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::newRow("feed alone") << zipArchive({{"cats.xml", kFeed}});
        QTest::newRow("other entries and folders")
            << zipArchive({{"readme.txt", "hi"}, {"docs/", {}}, {"docs/notes.txt", "x"}, {"cats.xml", kFeed}});
        QTest::newRow("a part file beside the feed")
            << zipArchive({{"cats.xml.part", "<stale/>"}, {"cats.xml", kFeed}});
        // The entry cats.xml/x is not the feed: a name has to match as a whole, and the folder it
        // implies must not be made, or it would stand where the feed file goes.
        QTest::newRow("a folder named as the feed") << zipArchive({{"cats.xml/x", "x"}, {"cats.xml", kFeed}});
        // The case of the entry's name is ignored, while the file on disk gets the name the caller
        // asked for.
        QTest::newRow("feed in capitals") << zipArchive({{"CATS.XML", kFeed}});
        QTest::newRow("feed behind a dot folder") << zipArchive({{"./cats.xml", kFeed}});
        QTest::newRow("many entries") << zipArchive([] {
            Entries entries;
            for (int i = 0; i < 2000; ++i)
                entries.append({QString("extra/%1.txt").arg(i), "x"});
            entries.append({"cats.xml", kFeed});
            return entries;
        }());
    }
    void writesTheFeedAlone()
    {
        QFETCH(QByteArray, archive);
        QTemporaryDir dir;
        const Extracted extracted = extractInto(dir, archive);
        QVERIFY2(extracted.result.ok, qPrintable(extracted.result.error));
        QCOMPARE(extracted.feed, kFeed);
        QCOMPARE(extracted.folder, QStringList({"cats.xml"}));
    }

    // A zip64 entry may claim up to 2^64 - 1 compressed bytes: the ratio cap
    // built from such a claim must not overflow and refuse a good feed.
    void zip64ClaimNearTwoToTheSixtyThree()
    {
        QTemporaryDir dir;
        // At 200 to 1, a claim of 2^63 bytes gives 100 times 2^64, which wraps to 0 in unsigned
        // 64-bit arithmetic; a cap of 0 would refuse this feed.
        const QByteArray archive = readFile(
            QStringLiteral(QUORVEL_ARCHIVE_SEEDS "/zip64_compressed_size_near_2_63.zip"));
        QVERIFY(!archive.isEmpty());
        const Extracted extracted = extractInto(dir, archive);
        QVERIFY2(extracted.result.ok, qPrintable(extracted.result.error));
        QVERIFY(extracted.feed.contains("<CategoryName>Books</CategoryName>"));
    }

    void hostileArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<ArchiveProblem>("problem");
        const ArchiveProblem refused = ArchiveProblem::Refused;
        const QByteArray feed = kFeed;
        // A bad name refuses the archive even where a good feed precedes it, so the names have to
        // be judged before the feed is left in the run folder, which hostileArchives expects to be
        // empty.
        QTest::newRow("parent folder") << zipArchive({{"cats.xml", feed}, {"../evil.txt", "x"}}) << refused;
        // Goes down one folder and up two, so it ends one level above the target folder although
        // it does not start with dots.
        QTest::newRow("parent folder inside") << zipArchive({{"a/../../evil.txt", "x"}, {"cats.xml", feed}}) << refused;
        QTest::newRow("backslash parent") << zipArchive({{"cats.xml", feed}, {"..\\evil.txt", "x"}}) << refused;
        QTest::newRow("absolute path") << zipArchive({{"cats.xml", feed}, {"/tmp/evil.txt", "x"}}) << refused;
        QTest::newRow("backslash absolute") << zipArchive({{"cats.xml", feed}, {"\\evil.txt", "x"}}) << refused;
        QTest::newRow("drive path") << zipArchive({{"cats.xml", feed}, {"C:/evil.txt", "x"}}) << refused;
        QTest::newRow("drive relative") << zipArchive({{"cats.xml", feed}, {"C:evil.txt", "x"}}) << refused;
        QTest::newRow("link") << zipArchive({{"cats.xml", feed}, {"link", "/etc"}}, {"link"}) << refused;
        QTest::newRow("link named as the feed") << zipArchive({{"cats.xml", "/etc/passwd"}}, {"cats.xml"}) << refused;
        QTest::newRow("second feed file") << zipArchive({{"cats.xml", feed}, {"cats.xml", "<other/>"}}) << refused;
        // In a folder and in capitals it still counts as a second feed, though a later row shows
        // that a feed in a folder is no substitute for one at the top.
        QTest::newRow("second feed file in a folder")
            << zipArchive({{"cats.xml", feed}, {"x/CATS.XML", "<o/>"}}) << refused;
        QTest::newRow("no feed") << zipArchive({{"readme.txt", "hi"}}) << refused;
        QTest::newRow("feed only in a folder") << zipArchive({{"sub/cats.xml", feed}}) << refused;
        QTest::newRow("only a folder named as the feed") << zipArchive({{"cats.xml/x", "x"}}) << refused;
        // Claims more than the cap of this test: refused for that first.
        QTest::newRow("ratio past 200 to 1")
            << zipArchive({{"cats.xml", QByteArray(4 * 1024 * 1024, ' ')}}) << ArchiveProblem::TooLarge;
        // 200 KiB is 204800 bytes, below this test's cap of 262144, so the ratio decides: 200 to 1
        // would need 1024 compressed bytes, and a run of equal bytes deflates to far fewer.
        QTest::newRow("ratio past 200 to 1 within the size cap")
            << zipArchive({{"cats.xml", QByteArray(200 * 1024, ' ')}}) << ArchiveProblem::TooCompressed;
        QTest::newRow("entry past the size cap")
            << zipArchive({{"cats.xml", incompressible(300 * 1024)}}) << ArchiveProblem::TooLarge;
        // The content is seven bytes and just the stated size is changed, so the claim alone has
        // to lead to the refusal.
        QTest::newRow("entry claiming more than the size cap")
            << claimingFeedBytes(zipArchive({{"cats.xml", feed}}), 580'000'000) << ArchiveProblem::TooLarge;
        // Random content keeps the archive above 64 KiB, so a cut at 40 KiB surely removes its
        // end, where a ZIP keeps its central directory.
        QTest::newRow("truncated") << zipArchive({{"cats.xml", incompressible(64 * 1024)}}).left(40 * 1024) << refused;
        QTest::newRow("not a ZIP") << QByteArray("<html>Service unavailable</html>") << refused;
        QTest::newRow("empty file") << QByteArray() << refused;
    }
    void hostileArchives()
    {
        QFETCH(QByteArray, archive);
        QFETCH(ArchiveProblem, problem);
        QTemporaryDir dir;
        ArchiveLimits limits;
        limits.maxEntryBytes = 256 * 1024; // the size case stands in for 256 MiB
        const Extracted extracted = extractInto(dir, archive, limits);
        QVERIFY(!extracted.result.ok);
        QVERIFY(!extracted.result.error.isEmpty());
        QCOMPARE(extracted.result.problem, problem);
        QVERIFY(extracted.folder.isEmpty());
        // Looks one level above the run folder too: only the archive and the empty folder may be
        // there. The next check covers the system's temporary folder, where a climb of two levels
        // would land.
        QCOMPARE(snapshot(dir.path()).keys(), QStringList({"run", "tmp.zip"}));
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/evil.txt"));
    }

    // A file already at the target is never written over.
    void existingTargetIsRefused()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("cats.xml");
        QVERIFY(writeFile(target, "<old/>"));
        QVERIFY(writeFile(dir.filePath("tmp.zip"), zipArchive({{"cats.xml", kFeed}})));
        QVERIFY(!extractFeedFile(dir.filePath("tmp.zip"), target).ok);
        QCOMPARE(readFile(target), QByteArray("<old/>"));
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "cats.xml" << true;
        QTest::newRow("in a folder") << "a/b/cats.xml" << true;
        // Dots count as a parent only when they are a whole part of the path: "..", not "a..b" or
        // "c...xml".
        QTest::newRow("dots in a name") << "a..b/c...xml" << true;
        QTest::newRow("dot folder") << "./cats.xml" << true;
        QTest::newRow("parent") << "../cats.xml" << false;
        QTest::newRow("parent at the end") << "a/.." << false;
        QTest::newRow("absolute") << "/cats.xml" << false;
        QTest::newRow("drive") << "c:\\cats.xml" << false;
        QTest::newRow("empty") << "" << false;
    }
    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeEntryName(name), safe);
    }
};

QUORVEL_TEST_MAIN(TestFeedArchive)
#include "tst_feed_archive.moc"

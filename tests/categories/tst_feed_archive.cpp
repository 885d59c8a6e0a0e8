// The downloaded archive is hostile until shown otherwise: a refused archive
// writes nothing, inside the work folder or outside it.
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

namespace {
using Entries = QList<QPair<QString, QByteArray>>;

// Every file below the folder with its contents.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFile(path));
    }
    return files;
}

QByteArray Incompressible(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

const QByteArray kOldFeed = "<old feed/>";
} // namespace

class TestFeedArchive : public QObject
{
    Q_OBJECT
private slots:
    void extractsEveryEntry()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("tmp.zip");
        const QString work = dir.filePath("_tmp");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(WriteFile(work + "/cats.xml", kOldFeed));
        QVERIFY(WriteFile(archive, ZipArchive({{"cats.xml", "<new/>"}, {"docs/", {}}, {"docs/readme.txt", "hi"}})));
        const ArchiveExtraction result = ExtractFeedArchive(archive, work);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(ReadFile(work + "/cats.xml"), QByteArray("<new/>"));
        QCOMPARE(ReadFile(work + "/docs/readme.txt"), QByteArray("hi"));
        QCOMPARE(Snapshot(work).size(), 2);  // no part files left
    }

    void hostileArchives_data()
    {
        QTest::addColumn<QByteArray>("archive");
        const QByteArray feed = "<feed/>";
        QTest::newRow("parent folder") << ZipArchive({{"cats.xml", feed}, {"../evil.txt", "x"}});
        QTest::newRow("parent folder inside") << ZipArchive({{"a/../../evil.txt", "x"}, {"cats.xml", feed}});
        QTest::newRow("backslash parent") << ZipArchive({{"cats.xml", feed}, {"..\\evil.txt", "x"}});
        QTest::newRow("absolute path") << ZipArchive({{"cats.xml", feed}, {"/tmp/evil.txt", "x"}});
        QTest::newRow("backslash absolute") << ZipArchive({{"cats.xml", feed}, {"\\evil.txt", "x"}});
        QTest::newRow("drive path") << ZipArchive({{"cats.xml", feed}, {"C:/evil.txt", "x"}});
        QTest::newRow("drive relative") << ZipArchive({{"cats.xml", feed}, {"C:evil.txt", "x"}});
        QTest::newRow("link") << ZipArchive({{"cats.xml", feed}, {"link", "/etc"}}, {"link"});
        QTest::newRow("link named as the feed") << ZipArchive({{"cats.xml", "/etc/passwd"}}, {"cats.xml"});
        QTest::newRow("second feed file") << ZipArchive({{"cats.xml", feed}, {"cats.xml", "<other/>"}});
        QTest::newRow("second feed file in a folder") << ZipArchive({{"cats.xml", feed}, {"x/CATS.XML", "<o/>"}});
        QTest::newRow("ratio past 200 to 1") << ZipArchive({{"cats.xml", QByteArray(4 * 1024 * 1024, ' ')}});
        QTest::newRow("entry past the size cap") << ZipArchive({{"cats.xml", Incompressible(300 * 1024)}});
        QTest::newRow("truncated") << ZipArchive({{"cats.xml", Incompressible(64 * 1024)}}).left(40 * 1024);
        QTest::newRow("not a ZIP") << QByteArray("<html>Service unavailable</html>");
        QTest::newRow("empty file") << QByteArray();
    }
    void hostileArchives()
    {
        QFETCH(QByteArray, archive);
        QTemporaryDir dir;
        const QString archivePath = dir.filePath("tmp.zip");
        const QString work = dir.filePath("_tmp");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(WriteFile(work + "/cats.xml", kOldFeed));
        QVERIFY(WriteFile(archivePath, archive));
        const QMap<QString, QByteArray> before = Snapshot(dir.path());

        ArchiveLimits limits;
        limits.maxEntryBytes = 256 * 1024;  // the size case stands in for 256 MiB
        const ArchiveExtraction result = ExtractFeedArchive(archivePath, work, limits);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(Snapshot(dir.path()), before);
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/evil.txt"));
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "cats.xml" << true;
        QTest::newRow("in a folder") << "a/b/cats.xml" << true;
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
        QCOMPARE(IsSafeEntryName(name), safe);
    }
};

QUORVEL_TEST_MAIN(TestFeedArchive)
#include "tst_feed_archive.moc"

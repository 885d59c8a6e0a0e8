/*
 * Runs provisionDatabase on folders in many states: empty, holding a foreign, cut or damaged file,
 * left behind by a crash, or in use by another process. Each test has a temporary folder of its
 * own, made by init and removed by cleanup. The seeding helpers store rows whose values follow
 * from their ids, so that a later query can tell whether a saved row is the stored one. ChildCopy
 * supplies a second process where a lock, an open connection or a sudden death matters. Files are
 * damaged or compared as bytes while the program's connection is closed.
 */
#include "ChildCopy.h"
#include "StorageFixture.h"
#include "TempHome.h"
#include "storage/Database.h"
#include "storage/DatabaseHealthWatch.h"
#include "storage/InstanceLock.h"
#include "storage/Provisioning.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace quorvel;
using test::ChildCopy;
using test::countRows;
using test::integrityOf;

// Lets a test data column carry the enum.
Q_DECLARE_METATYPE(quorvel::ProvisionStep)

namespace {

// Bounds the wait for another copy's start-up. The test that expects to be refused sits it out in
// full, so it is kept short.
constexpr std::chrono::milliseconds kShortWait{200};
// Appended to the whole file name, extension included, as SQLite does: DB.mdb gives DB.mdb-wal.
const QStringList kSideSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// Page numbers count from 1, so page n starts at byte (n - 1) * 4096. The offsets below hold only
// for a database with pages of this size.
constexpr int kPageSize = 4096;

// The kinds differ in what can be lost: the alerts' own tree, single leaves of a table, a run of
// neighbouring pages, or pages in the half written last.
enum class Damage { AlertsRootPage, ScatteredBitFlips, ZeroedMiddlePages, LaterHalfBitFlips };

// Damages the closed database file in place, as a failing disk or an
// interrupted write would. Page 1 (the file header) stays whole.
bool damage(const QString& path, Damage kind)
{
    // Asked while the file is still whole, because SQLite has to read the schema to answer.
    const int alertsRoot = test::rootPageOf(path, QStringLiteral("alerts"));
    QFile file(path);
    // A root of 0 means that the table was not found, and page 1 must stay whole, so both end here
    // with the file untouched.
    if (alertsRoot <= 1 || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const int pages = int(bytes.size() / kPageSize);
    switch (kind) {
    case Damage::AlertsRootPage:
        // Replaces as many bytes as it removes, so no later page moves. Root page 5, for example,
        // covers bytes 16384 to 20479.
        bytes.replace((alertsRoot - 1) * kPageSize, kPageSize, QByteArray(kPageSize, '\xa5'));
        break;
    case Damage::ScatteredBitFlips: {
        // One bit of the page kind, on every seventh leaf page of a table
        // past the first few (the alerts' page lies before them): each such
        // page becomes no kind of page at all. Counted among table leaves, so
        // that an index more or less in the file does not move the damage
        // onto other kinds of pages.
        constexpr char kTableLeaf = 0x0d;
        // Counts table leaves only, because the right side of the && is reached for no other page.
        // Of 20 leaves, numbers 0, 7 and 14 are hit, and their kind 0x0d becomes 0x0c.
        int leaves = 0;
        for (int page = 9; page <= pages; ++page) {
            char& pageKind = bytes[(page - 1) * kPageSize];
            if (pageKind == kTableLeaf && leaves++ % 7 == 0)
                pageKind = char(pageKind ^ 0x01);
        }
        break;
    }
    case Damage::ZeroedMiddlePages:
        // Blanks four pages from number pages / 2 on: of 100 pages, 50 to 53.
        bytes.replace((pages / 2 - 1) * kPageSize, 4 * kPageSize, QByteArray(4 * kPageSize, '\0'));
        break;
    case Damage::LaterHalfBitFlips:
        // The page kind of every seventh page of the file's later half, where
        // only results and their indexes lie when the alerts came first.
        for (int page = pages / 2; page <= pages; page += 7)
            bytes[(page - 1) * kPageSize] = char(bytes[(page - 1) * kPageSize] ^ 0x01);
        break;
    }
    // readAll left the position at the end. The length has not changed, so writing from the start
    // replaces the file exactly.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks like an empty one here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Opening for writing alone empties an existing file first, so nothing of a longer earlier
    // content is left behind.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Uses the program's open connection, so database::open must come first. In a fresh table the row
// with id n is named "alert n-1", which later queries rely on.
void addAlerts(int count, const QString& keywords = {})
{
    SqlQuery query;
    // One transaction for all the rows spares SQLite a commit for each insert.
    SqlTransaction transaction;
    for (int i = 0; i < count; ++i)
        sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords) VALUES (:S0, :S1)"),
                {QStringLiteral("alert %1").arg(i), keywords});
    transaction.commit();
}

} // namespace

// The slots share nothing but the helpers and m_dir, which is new for each test and data row, so
// they can run in any order or singly.
class TestProvisioning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartOnEmptyFolder();
    void leftoverCopyIsReplaced();
    void compactionShrinksAndKeepsRows();
    void notADatabaseIsSetAsideForAFreshOne_data();
    void notADatabaseIsSetAsideForAFreshOne();
    void unwritableFolderGivesErrorText_data();
    void unwritableFolderGivesErrorText();
    void databaseOpenHereIsNotReplaced();
    void databaseOpenInAnotherProcessLosesNothing();
    void otherRunningCopySkipsCompaction();
    void copyInItsStartUpIsWaitedFor();
    void crashedCopysLocksAreTakenOver();
    void crashAtEachStepLeavesWholeDatabase_data();
    void crashAtEachStepLeavesWholeDatabase();
    void logOfCrashedCopyIsKept();
    void logWithoutItsDatabaseIsDropped();
    void deletedAlertKeepsItsItemsAndItsIdAcrossCompaction();
    void emptyFileIsTreatedAsMissing();
    void databaseWithoutProgramTablesIsReportedAndKept();
    void compactionSkippedWhenLittleToReclaim();
    void damagedCopyIsNotSwappedIn();
    void damagedDatabaseIsKeptAsideAndSalvaged_data();
    void damagedDatabaseIsKeptAsideAndSalvaged();
    void pagesAreReadWhereTheEngineCannot_data();
    void pagesAreReadWhereTheEngineCannot();
    void largeDatabaseIsCheckedWholeAfterACrash();
    void keptAsideNamesDoNotCollide();
    void damageFoundWhileRunningIsRepairedAtTheNextStart();
    void soundDatabaseFoundSoundWhileRunning();
    void stoppedCheckTellsNothing();
    void markerOfDamageGoneSinceIsDropped();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString database() const { return path(kDatabaseFileName); }
    // Where compaction builds the new file before it takes the database's place. Tests plant
    // leftovers here and expect the name to be free after a successful run.
    QString copy() const { return path(kCompactionFileName); }
    // Provisions as a lone copy would, opens, adds `count` alerts, closes.
    void seed(int count, const QString& keywords = {});
    // Compacts whatever it would give back, unless told otherwise.
    ProvisionResult provision(const ProvisionPolicy& policy = alwaysCompact(), const ProvisionHook& hook = {}) const;
    // The threshold of 0 makes even a tiny file worth compacting, so the tests see that path run.
    // Tests of the normal behaviour pass a plain ProvisionPolicy instead.
    static ProvisionPolicy alwaysCompact()
    {
        ProvisionPolicy policy;
        policy.compactWhenFree = 0;
        return policy;
    }
    // A database of `alerts` alerts with `results` results spread over them.
    void seedWithResults(int alerts, int results, int titleLength = 0);
    QStringList sideFiles() const;
    void verifyWholeWithAlerts(int count) const;

    // Held by pointer so that init can make a new folder for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProvisioning::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProvisioning::cleanup()
{
    // Closes first, because a failed check may have left a test with the database open, and some
    // systems refuse to delete an open file.
    database::close();
    m_dir.reset();
}

// A check that fails in here leaves only this helper; the calling test goes on, but is already
// counted as failed.
void TestProvisioning::seed(int count, const QString& keywords)
{
    QVERIFY(provision().ok);
    QVERIFY(database::open(database()));
    addAlerts(count, keywords);
    // Closing the last connection folds the write-ahead log into the file, so callers may then
    // read or damage the file alone.
    database::close();
    QCOMPARE(countRows(database(), QStringLiteral("alerts")), count);
}

ProvisionResult TestProvisioning::provision(const ProvisionPolicy& policy, const ProvisionHook& hook) const
{
    // Held for the length of this call only. Tests that need a lock before or after it, or in
    // another process, build their own.
    const InstanceLock lock(m_dir->path());
    return provisionDatabase(m_dir->path(), lock, hook, policy);
}

QStringList TestProvisioning::sideFiles() const
{
    QStringList present;
    for (const QString& suffix : kSideSuffixes) {
        // The names are listed rather than counted, so a failed comparison shows which file was
        // left.
        if (QFileInfo::exists(database() + suffix))
            present << kDatabaseFileName + suffix;
    }
    return present;
}

// Reads the file through connections of its own, so it also works while the program has none open.
void TestProvisioning::verifyWholeWithAlerts(int count) const
{
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
    QCOMPARE(countRows(database(), QStringLiteral("alerts")), count);
}

void TestProvisioning::firstStartOnEmptyFolder()
{
    const ProvisionResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(result.error.isEmpty());
    QVERIFY(result.createdFromTemplate);
    // Even a database just made from the template is compacted, because provision uses the
    // threshold of 0 by default.
    QCOMPARE(result.compaction, CompactionOutcome::Compacted);
    QCOMPARE(QFileInfo(result.databasePath).absoluteFilePath(), QFileInfo(database()).absoluteFilePath());
    QVERIFY(!QFileInfo::exists(copy()));
    QCOMPARE(sideFiles(), QStringList());

    QString error;
    // The path returned must be usable as it stands by the program's own connection.
    QVERIFY2(database::open(result.databasePath, &error), qPrintable(error));
    for (const char* table : {"alerts", "auctions", "categories"}) {
        SqlQuery query;
        sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM ") + QLatin1String(table));
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(query.integer(QStringLiteral("n")), 0);
    }
}

void TestProvisioning::leftoverCopyIsReplaced()
{
    seed(3);
    // Begins like a SQLite file and then turns to filler, as a copy cut off while being written
    // might.
    const QByteArray partial = QByteArray("SQLite format 3").append(5000, '\x5a');
    QVERIFY(writeFile(copy(), partial));
    QVERIFY(writeFile(copy() + QStringLiteral("-journal"), "stale"));

    const ProvisionResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(!result.createdFromTemplate);
    // The copy is only written into an absent file: the leftover went first.
    QCOMPARE(result.compaction, CompactionOutcome::Compacted);
    // Neither the copy nor its journal may remain; a stale journal could otherwise be taken to
    // belong to a later copy.
    QVERIFY(!QFileInfo::exists(copy()));
    QVERIFY(!QFileInfo::exists(copy() + QStringLiteral("-journal")));
    verifyWholeWithAlerts(3);
}

void TestProvisioning::compactionShrinksAndKeepsRows()
{
    // Long keywords spread the rows over many pages, so that deleting all but ten frees most of
    // the file.
    seed(400, QString(250, QLatin1Char('k')));
    QVERIFY(database::open(database()));
    SqlQuery query;
    sqlExec(query, QStringLiteral("DELETE FROM alerts WHERE id>:S0"), {10});
    database::close();
    // Measured after the close. Deleting rows leaves their pages in the file as free ones, so the
    // size is still the large one.
    const qint64 before = QFileInfo(database()).size();

    QCOMPARE(provision().compaction, CompactionOutcome::Compacted);
    // Ten of 400 rows remain, so a quarter of the old size is a generous bound.
    QVERIFY2(QFileInfo(database()).size() < before / 4,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(QFileInfo(database()).size())));
    verifyWholeWithAlerts(10);
    QCOMPARE(sideFiles(), QStringList());
}

void TestProvisioning::notADatabaseIsSetAsideForAFreshOne_data()
{
    // Names the content to build; the two counts are the rows that must be read back from it.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("results");
    QTest::newRow("a text file") << "text" << 0 << 0;
    QTest::newRow("random bytes") << "random" << 0 << 0;
    // The pages after the first still hold every row.
    QTest::newRow("a database whose first page was overwritten") << "header" << 12 << 600;
}

// Whatever stands at the database's name and is no database is kept aside
// byte for byte, the program gets a fresh database, and the notice says so
// with what could be read from the file.
void TestProvisioning::notADatabaseIsSetAsideForAFreshOne()
{
    QFETCH(QString, what);
    QFETCH(int, alerts);
    QFETCH(int, results);
    QByteArray bytes;
    if (what == QLatin1String("text")) {
        bytes = QByteArray("Shopping list, not a database.\n").repeated(300);
    } else if (what == QLatin1String("random")) {
        bytes.resize(96 * 1024);
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
    } else {
        // Builds a real database first and then spoils its first page alone, so the rows stay in
        // pages that no longer have a readable header before them.
        seedWithResults(alerts, results);
        bytes = contentsOf(database());
        for (int i = 0; i < kPageSize; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
    }
    QVERIFY(writeFile(database(), bytes));

    const ProvisionResult result = provision();
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.createdFromTemplate);
    // The name carries today's date in ISO form, such as "DB damaged 2026-03-04.mdb".
    const QString asideName = QStringLiteral("DB damaged %1.mdb").arg(QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(QFileInfo(result.keptAsidePath).fileName(), asideName);
    QCOMPARE(contentsOf(result.keptAsidePath), bytes);
    // The notice must give the reason, the new name and the folder, and then one of two endings:
    // nothing could be read, or the counts of what was saved.
    QVERIFY2(result.notice.contains(QStringLiteral("is not a database")) && result.notice.contains(asideName)
                 && result.notice.contains(QDir::toNativeSeparators(m_dir->path()))
                 && result.notice.contains(
                     alerts + results == 0 ? QStringLiteral("a new, empty database was made: nothing in it could "
                                                            "be read")
                                           : QStringLiteral("%1 alert(s) and %2 result(s)").arg(alerts).arg(results)),
             qPrintable(result.notice));
    QCOMPARE(result.salvage.alerts, alerts);
    QCOMPARE(result.salvage.results, results);

    QString error;
    QVERIFY2(database::open(result.databasePath, &error), qPrintable(error));
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
    SqlQuery query;
    // Counts the rows that still match how they were seeded. With 12 alerts, id 14 must have item
    // 5000013 and parent 1 + 13 % 12 = 2. Without alerts the divisor is held at 1, since a
    // remainder by 0 has no value.
    sqlSelect(query,
              QStringLiteral("SELECT count(*) AS n FROM auctions WHERE ebayid=5000000+id-1 AND parent=1+(id-1)%:S0"),
              {qint32(std::max(alerts, 1))});
    QCOMPARE(query.integer(QStringLiteral("n")), results);
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("after the salvage")});
    QVERIFY(!query.failed());
    database::close();
    // A second start finds an ordinary database and has nothing to tell.
    QVERIFY(provision().notice.isEmpty());
}

void TestProvisioning::unwritableFolderGivesErrorText_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("folder below a file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestProvisioning::unwritableFolderGivesErrorText()
{
    QFETCH(bool, readOnlyFolder);
    QString folder;
    if (readOnlyFolder) {
        folder = path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        // Read and enter, but no right to write: the folder can be looked into, yet takes no new
        // file.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Some users, root among them, can write in spite of the mode. Then the failure cannot be
        // brought about, and the row is skipped.
        if (QFileInfo(folder).isWritable() || writeFile(folder + QStringLiteral("/probe"), "x"))
            QSKIP("This user may write into read-only folders");
    } else {
        QVERIFY(writeFile(path(QStringLiteral("plain-file")), "x"));
        // No folder can be made below a plain file, whoever the user is, so this row needs no
        // rights.
        folder = path(QStringLiteral("plain-file/data"));
    }

    const InstanceLock lock(folder);
    const ProvisionResult result = provisionDatabase(folder, lock);
    // Gives the rights back before the first check, because a failing check leaves the test at
    // once and cleanup still has to remove the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("DB.mdb")), qPrintable(result.error));
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(kDatabaseFileName)));
}

void TestProvisioning::databaseOpenHereIsNotReplaced()
{
    seed(2);
    // The connection in use is this process's own, not another copy's.
    QVERIFY(database::open(database()));

    const ProvisionResult result = provision();
    QVERIFY(result.ok);
    // Refusing to compact is no failure: the start still succeeds, with the file as it is.
    QCOMPARE(result.compaction, CompactionOutcome::InUse);
    QVERIFY(!QFileInfo::exists(copy()));

    // The open connection still writes into the file under the name.
    addAlerts(1);
    // Had the file been swapped, the third alert would have gone into the old one, no longer
    // reachable by name. Two and one make the three checked next.
    database::close();
    verifyWholeWithAlerts(3);
}

void TestProvisioning::databaseOpenInAnotherProcessLosesNothing()
{
    seed(2);
    ChildCopy holder({QStringLiteral("hold"), m_dir->path()});
    QCOMPARE(holder.readLine(), QStringLiteral("ready"));
    // Written through the child's connection, which stays open, so the row may still stand in the
    // log alone while provisioning runs.
    QCOMPARE(holder.ask(QStringLiteral("insert before")), QStringLiteral("inserted"));

    const ProvisionResult result = provision();
    QVERIFY(result.ok);
    QCOMPARE(result.compaction, CompactionOutcome::InUse);

    // The child must be able to go on writing after the refused compaction. Two seeded alerts and
    // its two make four.
    QCOMPARE(holder.ask(QStringLiteral("insert after")), QStringLiteral("inserted"));
    QVERIFY(holder.finish(QStringLiteral("quit")));
    verifyWholeWithAlerts(4);
}

void TestProvisioning::otherRunningCopySkipsCompaction()
{
    seed(1);
    // Stands for a copy that the other process is still writing; this start must leave it alone.
    QVERIFY(writeFile(copy(), "theirs"));
    ChildCopy other({QStringLiteral("lock"), m_dir->path()});
    QCOMPARE(other.readLine(), QStringLiteral("held"));

    // Two separate locks show here. The child has ended its start-up, so the start-up lock is free
    // to take, while the lock of the running instance is refused.
    InstanceLock lock(m_dir->path());
    QVERIFY(!lock.isHeld());
    QVERIFY(lock.startUpExclusive());
    const ProvisionResult result = provisionDatabase(m_dir->path(), lock);
    QVERIFY(result.ok);
    QCOMPARE(result.compaction, CompactionOutcome::OtherCopyRunning);
    QCOMPARE(contentsOf(copy()), QByteArray("theirs"));
    QVERIFY(other.finish(QStringLiteral("quit")));

    // Once the other copy has ended, the lock is free again.
    lock.endStartUp();
    // Taken while the first lock object still exists, which never got the instance lock and so
    // does not stand in the way.
    const InstanceLock later(m_dir->path());
    QVERIFY(later.isHeld());
}

void TestProvisioning::copyInItsStartUpIsWaitedFor()
{
    seed(1);
    // With "starting" the child keeps the start-up lock too, until it is told to let go.
    ChildCopy other({QStringLiteral("lock"), m_dir->path(), QStringLiteral("starting")});
    QCOMPARE(other.readLine(), QStringLiteral("held"));
    {
        // Gives up after 200 ms with neither lock. The block ends this attempt before the next one
        // is made.
        const InstanceLock lock(m_dir->path(), kShortWait);
        QVERIFY(!lock.startUpExclusive());
        QVERIFY(!lock.isHeld());
        QCOMPARE(provisionDatabase(m_dir->path(), lock).compaction, CompactionOutcome::OtherCopyRunning);
    }
    QCOMPARE(other.ask(QStringLiteral("end-start-up")), QStringLiteral("started"));
    // The start-up lock can be had now, but the child still runs, so the instance lock stays
    // refused.
    const InstanceLock lock(m_dir->path(), kShortWait);
    QVERIFY(lock.startUpExclusive());
    QVERIFY(!lock.isHeld());
    QVERIFY(other.finish(QStringLiteral("quit")));
}

void TestProvisioning::crashedCopysLocksAreTakenOver()
{
    ChildCopy other({QStringLiteral("lock"), m_dir->path(), QStringLiteral("starting")});
    QCOMPARE(other.readLine(), QStringLiteral("held"));
    // The child leaves through std::_Exit, which runs no destructors, so nothing in it hands the
    // locks back.
    QVERIFY(other.finish(QStringLiteral("crash")));
    QCOMPARE(other.exitCode(), ChildCopy::kCrashExitCode);

    // Both locks must come within the short wait, without the dead copy being taken for a running
    // one.
    const InstanceLock lock(m_dir->path(), kShortWait);
    QVERIFY(lock.startUpExclusive());
    QVERIFY(lock.isHeld());
}

void TestProvisioning::crashAtEachStepLeavesWholeDatabase_data()
{
    QTest::addColumn<ProvisionStep>("step");
    QTest::addColumn<int>("alerts");
    // With 0 alerts nothing is seeded, so the child starts on an empty folder and has to write the
    // template. The other rows start from a database with five alerts.
    QTest::newRow("template written") << ProvisionStep::TemplateWritten << 0;
    QTest::newRow("leftover removed") << ProvisionStep::LeftoverRemoved << 5;
    QTest::newRow("source detached") << ProvisionStep::SourceDetached << 5;
    QTest::newRow("copy written") << ProvisionStep::CopyWritten << 5;
    QTest::newRow("copy synced") << ProvisionStep::CopySynced << 5;
    QTest::newRow("replaced") << ProvisionStep::Replaced << 5;
}

void TestProvisioning::crashAtEachStepLeavesWholeDatabase()
{
    QFETCH(ProvisionStep, step);
    QFETCH(int, alerts);
    if (alerts > 0) {
        seed(alerts);
        // Gives the child an old copy to remove, so that the step of that name has something to
        // do.
        QVERIFY(writeFile(copy(), "left by an earlier crash"));
    }

    // The child's hook compares each finished step with this name and dies at the match.
    ChildCopy crashing({QStringLiteral("provision"), m_dir->path()}, provisionStepName(step));
    QVERIFY(crashing.finish());
    // Proves that the step was reached: a child that ran to its end would return 0 or 1, not 86.
    QCOMPARE(crashing.exitCode(), ChildCopy::kCrashExitCode);
    // Checked before any further start, so the database must be whole straight after the crash and
    // not only once a later start has tidied up.
    verifyWholeWithAlerts(alerts);

    // The next start must finish what the crash broke off and leave no copy or side file.
    const ProvisionResult next = provision();
    QVERIFY(next.ok);
    QCOMPARE(next.compaction, CompactionOutcome::Compacted);
    QVERIFY(!QFileInfo::exists(copy()));
    QCOMPARE(sideFiles(), QStringList());
    verifyWholeWithAlerts(alerts);
}

void TestProvisioning::logOfCrashedCopyIsKept()
{
    seed(2);
    ChildCopy writer({QStringLiteral("write"), m_dir->path(), QStringLiteral("3")});
    QVERIFY(writer.finish());
    QCOMPARE(writer.exitCode(), ChildCopy::kCrashExitCode);
    // Makes sure of the starting point: the child died without closing, so its log is still there.
    QVERIFY(QFileInfo::exists(database() + QStringLiteral("-wal")));

    const ProvisionResult result = provision();
    QCOMPARE(result.compaction, CompactionOutcome::Compacted);
    QCOMPARE(sideFiles(), QStringList());
    // Two seeded alerts and three from the log. Dropping the log before compacting would leave
    // fewer.
    verifyWholeWithAlerts(5);
}

void TestProvisioning::logWithoutItsDatabaseIsDropped()
{
    seed(0);
    ChildCopy writer({QStringLiteral("write"), m_dir->path(), QStringLiteral("4")});
    QVERIFY(writer.finish());
    QVERIFY(QFileInfo::exists(database() + QStringLiteral("-wal")));
    // Leaves a log with four alerts and no database to go with it.
    QVERIFY(QFile::remove(database()));

    const ProvisionResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(result.createdFromTemplate);
    QCOMPARE(result.compaction, CompactionOutcome::Compacted);
    QCOMPARE(sideFiles(), QStringList());
    // No alert of the old log may turn up in the new database. Zero rows in a whole file show that
    // the log was not applied to it.
    verifyWholeWithAlerts(0);
}

void TestProvisioning::deletedAlertKeepsItsItemsAndItsIdAcrossCompaction()
{
    seed(3);
    QVERIFY(database::open(database()));
    SqlQuery query;
    // The item belongs to alert 3, which is deleted next; the item has to outlive it.
    sqlExec(query, QStringLiteral("INSERT into auctions (parent, ebayid) VALUES (:S0, :S1)"), {3, QStringLiteral("9")});
    sqlExec(query, QStringLiteral("DELETE FROM alerts WHERE id=:S0"), {3});
    database::close();

    QCOMPARE(provision().compaction, CompactionOutcome::Compacted);
    QVERIFY(database::open(database()));
    sqlSelect(query, QStringLiteral("SELECT * FROM auctions WHERE parent=:S0"), {3});
    QCOMPARE(query.rowCount(), 1);
    // Id 3 was given out before and must not come back, or the new alert would take over the old
    // one's item. The next must be 4.
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("newer")});
    // Asks in capitals for a name stored in small letters: the column's comparison without regard
    // to case must survive the rebuild too.
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("NEWER")});
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(query.integer(QStringLiteral("id")), 4);
}

// Result i gets id i + 1, item 5000000 + i and parent 1 + i % alerts: with 30 alerts, i = 31 is
// stored as id 32 under alert 2. Titles are filled with dots up to titleLength; 0 leaves them as
// they are, since padding cuts nothing off.
void TestProvisioning::seedWithResults(int alerts, int results, int titleLength)
{
    seed(alerts);
    QVERIFY(database::open(database()));
    {
        // The block ends the query and the transaction before the connection is closed.
        SqlTransaction transaction;
        SqlQuery query;
        for (int i = 0; i < results; ++i)
            sqlExec(query,
                    QStringLiteral("INSERT into auctions (parent, ebayid, auctiontitle, token, status) "
                                   "VALUES (:S0, :S1, :S2, :S3, :S4)"),
                    {qint32(1 + i % alerts), QString::number(5000000 + i),
                     QStringLiteral("Lot %1 of tools").arg(i).leftJustified(titleLength, QLatin1Char('.')),
                     QStringLiteral("TOKEN0000001"), QStringLiteral("seen")});
        QVERIFY(transaction.commit());
    }
    database::close();
    QCOMPARE(countRows(database(), QStringLiteral("auctions")), results);
}

void TestProvisioning::emptyFileIsTreatedAsMissing()
{
    // SQLite opens a file of no bytes as a valid empty database, so its own checks would not
    // object to it.
    QVERIFY(writeFile(database(), {}));

    const ProvisionResult result = provision(ProvisionPolicy());
    QVERIFY(result.ok);
    QVERIFY(result.createdFromTemplate);
    // Nothing was lost, so the user is told nothing.
    QVERIFY(result.notice.isEmpty());
    QVERIFY(QFileInfo(database()).size() > 0);
    QVERIFY(database::open(database()));
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("works")});
    QVERIFY(!query.failed());
    database::close();
    verifyWholeWithAlerts(1);
}

void TestProvisioning::databaseWithoutProgramTablesIsReportedAndKept()
{
    {
        // A named connection keeps this apart from the program's own; the block ends the handle
        // and its query before the name is removed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(database());
        QVERIFY(other.open());
        QSqlQuery query(other);
        // One of the program's table names is present, so the message has to tell missing tables
        // from found ones.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE alerts (id INTEGER PRIMARY KEY, name TEXT)")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE recipes (id INTEGER PRIMARY KEY, title TEXT)")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QByteArray before = contentsOf(database());

    const ProvisionResult result = provision(ProvisionPolicy());
    QVERIFY(!result.ok);
    // Both missing tables must be named. "alerts," must not appear, since that table is there.
    QVERIFY2(result.error.contains(QStringLiteral("DB.mdb")) && result.error.contains(QStringLiteral("auctions"))
                 && result.error.contains(QStringLiteral("categories"))
                 && !result.error.contains(QStringLiteral("alerts,")),
             qPrintable(result.error));
    // The file is sound, merely not the program's, so it must be neither changed nor moved aside.
    QCOMPARE(contentsOf(database()), before);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("DB damaged*")}, QDir::Files), QStringList());
}

void TestProvisioning::compactionSkippedWhenLittleToReclaim()
{
    seed(40);
    const QByteArray before = contentsOf(database());
    // Here the normal threshold applies: a small file with hardly a free page stays as it is, byte
    // for byte.
    QCOMPARE(provision(ProvisionPolicy()).compaction, CompactionOutcome::NotNeeded);
    QCOMPARE(contentsOf(database()), before);
    QVERIFY(!QFileInfo::exists(copy()));

    // Most of the file freed: now it is worth a rebuild.
    QVERIFY(database::open(database()));
    {
        SqlTransaction transaction;
        SqlQuery query;
        // About 300 kB of titles are stored and then deleted again, which leaves the file mostly
        // free pages beside the 40 alerts.
        for (int i = 0; i < 300; ++i)
            sqlExec(query, QStringLiteral("INSERT into auctions (parent, auctiontitle, status) VALUES (:S0, :S1, :S2)"),
                    {qint32(1), QString(1000, QLatin1Char('t')), QStringLiteral("new")});
        QVERIFY(transaction.commit());
        sqlExec(query, QStringLiteral("DELETE FROM auctions WHERE parent=:S0"), {qint32(1)});
    }
    database::close();
    const qint64 grown = QFileInfo(database()).size();
    QCOMPARE(provision(ProvisionPolicy()).compaction, CompactionOutcome::Compacted);
    QVERIFY(QFileInfo(database()).size() < grown / 4);
    verifyWholeWithAlerts(40);
}

void TestProvisioning::damagedCopyIsNotSwappedIn()
{
    seedWithResults(5, 400);
    // The hook runs between the writing of the copy and the swap, so it spoils the copy while the
    // database stays sound.
    const ProvisionResult result = provision(alwaysCompact(), [this](ProvisionStep step) {
        if (step == ProvisionStep::CopyWritten)
            damage(copy(), Damage::ZeroedMiddlePages);
    });
    // The copy has to be checked before it takes the place. A failed check drops it and leaves the
    // old file with all its rows.
    QCOMPARE(result.compaction, CompactionOutcome::Failed);
    QVERIFY2(result.compactionError.contains(QStringLiteral("check")), qPrintable(result.compactionError));
    QVERIFY(!QFileInfo::exists(copy()));
    verifyWholeWithAlerts(5);
    QCOMPARE(countRows(database(), QStringLiteral("auctions")), 400);
}

Q_DECLARE_METATYPE(Damage)

void TestProvisioning::damagedDatabaseIsKeptAsideAndSalvaged_data()
{
    // The two flags say whether a table must come back in full; false means that some rows must be
    // missing, not merely that they may be.
    QTest::addColumn<Damage>("kind");
    QTest::addColumn<bool>("allAlerts");
    QTest::addColumn<bool>("allResults");
    // The results have pages of their own, so losing the alerts' page must not cost a single one
    // of them.
    QTest::newRow("alerts root page") << Damage::AlertsRootPage << false << true;
    QTest::newRow("scattered bit flips") << Damage::ScatteredBitFlips << true << false;
    QTest::newRow("zeroed middle pages") << Damage::ZeroedMiddlePages << true << false;
}

void TestProvisioning::damagedDatabaseIsKeptAsideAndSalvaged()
{
    QFETCH(Damage, kind);
    QFETCH(bool, allAlerts);
    QFETCH(bool, allResults);
    constexpr int kAlerts = 30;
    constexpr int kResults = 3000;
    seedWithResults(kAlerts, kResults);
    // Stops here if nothing could be damaged; the rest would otherwise test a sound file.
    QVERIFY(damage(database(), kind));
    // Taken after the damage, because the file kept aside must equal the damaged one, not the
    // seeded one.
    const QByteArray damaged = contentsOf(database());

    const ProvisionResult result = provision(ProvisionPolicy());
    QVERIFY(result.ok);
    // Told: the notice names the damage, where the file went and what was saved.
    const QString asideName = QStringLiteral("DB damaged %1.mdb").arg(QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(QFileInfo(result.keptAsidePath).fileName(), asideName);
    QVERIFY2(result.notice.contains(QStringLiteral("damaged")) && result.notice.contains(asideName)
                 && result.notice.contains(QStringLiteral("%1 alert(s)").arg(result.salvage.alerts)),
             qPrintable(result.notice));
    // Kept aside as it was.
    QCOMPARE(contentsOf(result.keptAsidePath), damaged);
    // Salvaged into a sound database.
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
    // The counts reported to the user must agree with what really stands in the new file.
    QCOMPARE(countRows(database(), QStringLiteral("alerts")), result.salvage.alerts);
    QCOMPARE(countRows(database(), QStringLiteral("auctions")), result.salvage.results);
    if (allAlerts)
        QCOMPARE(result.salvage.alerts, kAlerts);
    else
        QVERIFY(result.salvage.alerts < kAlerts);
    // Where pages of results were hit, more than half must still be saved, but fewer than all, or
    // the damage would have missed them.
    if (allResults)
        QCOMPARE(result.salvage.results, kResults);
    else
        QVERIFY2(result.salvage.results > kResults / 2 && result.salvage.results < kResults,
                 qPrintable(QString::number(result.salvage.results)));

    // The saved rows are the stored ones, ids and all, and the database takes new ones.
    QVERIFY(database::open(database()));
    SqlQuery query;
    // The 30 in the query is kAlerts, and the two must change together. A row under a wrong id or
    // parent is not counted.
    sqlSelect(query,
              QStringLiteral("SELECT count(*) AS n FROM auctions WHERE ebayid=5000000+id-1 AND parent=1+(id-1)%30"));
    QCOMPARE(query.integer(QStringLiteral("n")), result.salvage.results);
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("after the salvage")});
    QVERIFY(!query.failed());
    database::close();

    // The next start finds nothing wrong.
    const ProvisionResult next = provision(ProvisionPolicy());
    QVERIFY(next.ok);
    QVERIFY(next.notice.isEmpty());
}

// Harm to the structure that leads to the rows, or to the end of the file, where many rows are
// still present but cannot be reached the usual way.
enum class PageDamage { CutInHalf, ResultsRootPage, SchemaPage, OverflowLoop, CutInOverflow };
Q_DECLARE_METATYPE(PageDamage)

namespace {

// Points the first overflow page that has a next one back at itself. An
// overflow page starts with the number of the next, so its first byte is 0
// in a file this small, where a tree page's is its kind.
bool loopFirstOverflowChain(QByteArray& bytes)
{
    const qsizetype pages = bytes.size() / kPageSize;
    // Counts from 0 but starts at 1, which leaves out the page with the file header.
    for (qsizetype page = 1; page < pages; ++page) {
        const qsizetype at = page * kPageSize;
        // SQLite stores the number with the high byte first: 00 00 01 2C is page 300. The first
        // byte is left out, since the test below requires it to be 0.
        const quint32 next = (quint32(quint8(bytes[at + 1])) << 16) | (quint32(quint8(bytes[at + 2])) << 8)
                             | quint8(bytes[at + 3]);
        // Passes over tree pages, the last page of a chain, whose next is 0, and numbers beyond
        // the end of the file.
        if (bytes[at] != 0 || next == 0 || next > pages)
            continue;
        // Back to numbering from 1: the page at index 40 is page 41 and gets 00 00 00 29.
        const quint32 self = quint32(page + 1);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(self >> (24 - 8 * i));
        return true;
    }
    return false;
}

} // namespace

void TestProvisioning::pagesAreReadWhereTheEngineCannot_data()
{
    // titleLength sets how far titles are padded, and the last two columns are the fewest rows
    // that must be saved.
    QTest::addColumn<PageDamage>("kind");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<int>("leastAlerts");
    QTest::addColumn<int>("leastResults");
    // Of 1 alert and 3,000 results the engine reads none.
    QTest::newRow("file cut in half") << PageDamage::CutInHalf << 1 << 3000 << 0 << 1 << 1200;
    // The page at the top of the results' tree holds no row that is needed: with it gone, all
    // 3,000 must still be found in the leaves.
    QTest::newRow("results' first page overwritten") << PageDamage::ResultsRootPage << 30 << 3000 << 0 << 30 << 3000;
    QTest::newRow("schema page zeroed") << PageDamage::SchemaPage << 30 << 3000 << 0 << 30 << 3000;
    // Titles longer than a page go on in overflow pages.
    QTest::newRow("an overflow chain looping back") << PageDamage::OverflowLoop << 3 << 200 << 9000 << 3 << 199;
    QTest::newRow("long titles, file cut in an overflow chain")
        << PageDamage::CutInOverflow << 3 << 200 << 9000 << 3 << 50;
}

// What SQLite's own recovery reads, read page by page: every tree still
// reachable, and the leaves of trees whose upper pages are gone.
void TestProvisioning::pagesAreReadWhereTheEngineCannot()
{
    QFETCH(PageDamage, kind);
    QFETCH(int, alerts);
    QFETCH(int, results);
    QFETCH(int, titleLength);
    QFETCH(int, leastAlerts);
    QFETCH(int, leastResults);
    seedWithResults(alerts, results, titleLength);
    // Asked before the bytes are spoiled; afterwards the schema may no longer give an answer.
    const int resultsRoot = test::rootPageOf(database(), QStringLiteral("auctions"));
    QByteArray bytes = contentsOf(database());
    switch (kind) {
    case PageDamage::CutInHalf:
        bytes.truncate(bytes.size() / 2);
        break;
    case PageDamage::ResultsRootPage:
        bytes.replace((resultsRoot - 1) * kPageSize, kPageSize, QByteArray(kPageSize, '\xa5'));
        break;
    case PageDamage::SchemaPage:
        // The first 100 bytes of page 1 are SQLite's file header and stay. The rest, the schema
        // that says where each table starts, is blanked.
        bytes.replace(100, kPageSize - 100, QByteArray(kPageSize - 100, '\0'));
        break;
    case PageDamage::OverflowLoop:
        // A reader that follows the chain without noticing repeats would never come to its end.
        QVERIFY(loopFirstOverflowChain(bytes));
        break;
    case PageDamage::CutInOverflow:
        // A third of a whole number of pages ends 0, 1365 or 2730 bytes into a page; with 1000
        // more, the cut always falls inside one.
        bytes.truncate(bytes.size() / 3 + 1000);
        break;
    }
    QVERIFY(writeFile(database(), bytes));

    // The time is printed for the reader of the log; no limit is checked.
    QElapsedTimer took;
    took.start();
    const ProvisionResult result = provision(ProvisionPolicy());
    qInfo("salvaged %d alert(s), %d result(s) in %lld ms", result.salvage.alerts, result.salvage.results,
          took.elapsed());
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(result.notice.contains(QStringLiteral("%1 alert(s) and %2 result(s) were saved")
                                        .arg(result.salvage.alerts)
                                        .arg(result.salvage.results)),
             qPrintable(result.notice));
    QVERIFY2(result.salvage.alerts >= leastAlerts, qPrintable(QString::number(result.salvage.alerts)));
    QVERIFY2(result.salvage.results >= leastResults, qPrintable(QString::number(result.salvage.results)));
    // More rows than were stored would mean that some page had been read twice.
    QVERIFY(result.salvage.alerts <= alerts && result.salvage.results <= results);
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
    // Each row saved is the row stored, whole: ids, alert, item and title.
    QVERIFY(database::open(database()));
    SqlQuery query;
    // The length must be the seeded one too. For id 14 the bare title, "Lot 13 of tools", has 15
    // characters, so the row must have 15 with no padding and 9000 with it. A title that lost part
    // of its chain is not counted.
    sqlSelect(query,
              QStringLiteral("SELECT count(*) AS n FROM auctions WHERE ebayid=5000000+id-1 AND parent=1+(id-1)%:S0 "
                             "AND length(auctiontitle)=max(:S1, length('Lot '||(id-1)||' of tools'))"),
              {qint32(alerts), qint32(titleLength)});
    QCOMPARE(query.integer(QStringLiteral("n")), result.salvage.results);
    // Alerts are checked in the same way: id 5 must be named "alert 4".
    sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM alerts WHERE name='alert '||(id-1)"));
    QCOMPARE(query.integer(QStringLiteral("n")), result.salvage.alerts);
    database::close();
}

void TestProvisioning::largeDatabaseIsCheckedWholeAfterACrash()
{
    seedWithResults(30, 3000);
    QVERIFY(damage(database(), Damage::ZeroedMiddlePages));
    // The log a run that never closed the database leaves beside it.
    QVERIFY(writeFile(database() + QStringLiteral("-wal"), {}));
    ProvisionPolicy policy;
    // With every file counted as large, its size no longer earns it a whole check; the log left
    // beside it has to.
    policy.wholeCheckBytes = 0; // every file counts as large

    const ProvisionResult result = provision(policy);
    QVERIFY(result.ok);
    QVERIFY2(!result.keptAsidePath.isEmpty(), qPrintable(result.notice));
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
}

void TestProvisioning::keptAsideNamesDoNotCollide()
{
    // A fixed day, so that the expected names do not depend on when the test runs.
    const QDate day(2026, 3, 4);
    QCOMPARE(keptAsideName(m_dir->path(), day), QStringLiteral("DB damaged 2026-03-04.mdb"));
    QVERIFY(writeFile(path(QStringLiteral("DB damaged 2026-03-04.mdb")), "x"));
    // With the plain name and number 2 taken, the next one free is 3.
    QVERIFY(writeFile(path(QStringLiteral("DB damaged 2026-03-04 (2).mdb")), "x"));
    QCOMPARE(keptAsideName(m_dir->path(), day), QStringLiteral("DB damaged 2026-03-04 (3).mdb"));
}

namespace {

// Every alert of the file, one text per alert, in id order.
QStringList alertRowsOf(const QString& path)
{
    QStringList rows;
    {
        // The connection's name is fixed, so each call has to remove it before the next; the inner
        // block lets go of it first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alert-rows"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT id, name, keywords FROM alerts ORDER BY id"));
            while (query.next())
                rows << QStringLiteral("%1|%2|%3")
                            .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alert-rows"));
    return rows;
}

// Runs a whole check while the database is open, as a running program does.
QList<HealthVerdict> checkWhileRunning(const QString& database, int* damageReports)
{
    DatabaseHealthWatch watch(database);
    // Both spies listen before the check is started, so no signal can come too early for them.
    QSignalSpy damage(&watch, &DatabaseHealthWatch::damageFound);
    QSignalSpy checked(&watch, &DatabaseHealthWatch::checked);
    watch.startAfter(std::chrono::milliseconds(0));
    // Runs the event loop until the check reports, for a minute at most. If the time runs out, the
    // list stays empty and the caller's comparison fails.
    checked.wait(60000);
    *damageReports = int(damage.size());
    // All verdicts are returned, so a check that reported twice would show.
    QList<HealthVerdict> verdicts;
    for (const QList<QVariant>& signal : checked)
        verdicts << signal.at(0).value<HealthVerdict>();
    return verdicts;
}

} // namespace

// Results enough for a file above the size the start checks whole; its later
// half damaged. The start stays quick and says nothing; the check while the
// program runs finds it and says so once; the next start sets it aside and
// saves every alert.
void TestProvisioning::damageFoundWhileRunningIsRepairedAtTheNextStart()
{
    constexpr int kAlerts = 30;
    seedWithResults(kAlerts, 16000, 300);
    // Makes sure that the file is above the limit; below it the start would check the whole file
    // and find the damage itself.
    QVERIFY(QFileInfo(database()).size() > ProvisionPolicy().wholeCheckBytes);
    QVERIFY(damage(database(), Damage::LaterHalfBitFlips));

    const ProvisionResult start = provision(ProvisionPolicy());
    QVERIFY(start.ok);
    QVERIFY2(start.notice.isEmpty(), qPrintable(start.notice));
    QVERIFY(start.keptAsidePath.isEmpty());
    QVERIFY(database::open(database()));
    // The program goes on with it: a new alert is stored meanwhile.
    addAlerts(1, QStringLiteral("added while running"));
    // Read after the new alert was stored, so the salvage is later measured against 31 alerts, the
    // late one included.
    const QStringList alerts = alertRowsOf(database());
    QCOMPARE(alerts.size(), kAlerts + 1);

    int damageReports = 0;
    QCOMPARE(checkWhileRunning(database(), &damageReports), QList<HealthVerdict>{HealthVerdict::Damaged});
    QCOMPARE(damageReports, 1);
    // The marker carries the finding to the next start, which would otherwise pass over so large a
    // file again.
    QVERIFY(QFileInfo::exists(damageMarkerPath(database())));
    // Provisioning does not replace a database that is open here, so the program's run has to end
    // first.
    database::close();

    const ProvisionResult next = provision(ProvisionPolicy());
    QVERIFY(next.ok);
    QVERIFY2(!next.keptAsidePath.isEmpty(), qPrintable(next.notice));
    QVERIFY2(next.notice.contains(
                 QStringLiteral("%1 alert(s) and %2 result(s) were saved").arg(kAlerts + 1).arg(next.salvage.results)),
             qPrintable(next.notice));
    QCOMPARE(integrityOf(database()), QStringLiteral("ok"));
    // Compares id, name and keywords of every alert in order, not just their number.
    QCOMPARE(alertRowsOf(database()), alerts);
    // Some results must be gone, which shows that the damage was real, but not all.
    QVERIFY(next.salvage.results > 0 && next.salvage.results < 16000);
    QVERIFY(!QFileInfo::exists(damageMarkerPath(database())));
    // Kept aside, never deleted.
    QVERIFY(QFileInfo(next.keptAsidePath).size() > ProvisionPolicy().wholeCheckBytes);

    // The repair must be final: a third start has nothing to report and sets nothing aside.
    const ProvisionResult third = provision(ProvisionPolicy());
    QVERIFY(third.notice.isEmpty());
    QVERIFY(third.keptAsidePath.isEmpty());
}

void TestProvisioning::soundDatabaseFoundSoundWhileRunning()
{
    // Seeded like the damaged case in everything that sets the file's size, but left whole, so a
    // false alarm would show here.
    seedWithResults(30, 16000, 300);
    QVERIFY(provision(ProvisionPolicy()).ok);
    QVERIFY(database::open(database()));
    int damageReports = 0;
    QCOMPARE(checkWhileRunning(database(), &damageReports), QList<HealthVerdict>{HealthVerdict::Sound});
    QCOMPARE(damageReports, 0);
    QVERIFY(!QFileInfo::exists(damageMarkerPath(database())));
}

// A check stopped before its end (the program ends) knows nothing and says
// nothing: it is no damage.
void TestProvisioning::stoppedCheckTellsNothing()
{
    seedWithResults(5, 400);
    // Set before the check begins, so the outcome does not depend on how fast the check runs.
    const std::atomic<bool> stop{true};
    const DatabaseHealth health = checkDatabase(database(), CheckDepth::Whole, CheckOptions{true, &stop});
    QCOMPARE(health.verdict, HealthVerdict::Stopped);
}

// Damage noted while running that is gone by the next start (the file was
// replaced meanwhile): the whole check finds nothing and the note goes.
void TestProvisioning::markerOfDamageGoneSinceIsDropped()
{
    seedWithResults(30, 3000);
    // Notes damage for a file that has none, as if a sound one had been put in its place.
    QVERIFY(markDamaged(database(), QStringLiteral("Page 9: btreeInitPage() returns error code 11")));
    ProvisionPolicy policy;
    policy.wholeCheckBytes = 0; // only the note asks for the whole check
    const ProvisionResult result = provision(policy);
    QVERIFY(result.ok);
    // The whole check decides, not the note: a sound file is neither reported nor set aside.
    QVERIFY(result.notice.isEmpty());
    QVERIFY(result.keptAsidePath.isEmpty());
    // A marker left in place would ask for the slow check at the next start as well.
    QVERIFY(!QFileInfo::exists(damageMarkerPath(database())));
    verifyWholeWithAlerts(30);
}

QUORVEL_TEST_MAIN(TestProvisioning)
#include "tst_provisioning.moc"

// Storing a feed: one row per category under the run's token, refused rows
// skipped, a new generation that replaces the old one whole or not at all,
// in short write transactions that let a waiting save go first.
#include "FeedFixture.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "categories/CategoryGeneration.h"
#include "categories/ImportSteps.h"
#include "categories/TwinTable.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"
#include "storage/WaitingWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The elements go out as XML and come back through the real parser, so tests hand the importer
// what a downloaded feed would give. A refused fixture ends the whole run with qFatal, since it is
// a mistake in the test and not a result.
CategoryFeed feedOf(const QList<FeedElement>& categories)
{
    const QByteArray xml = feedXml(categories);
    FeedLoad load = parseCategoryFeed({xml.constData(), size_t(xml.size())});
    if (!load.ok)
        qFatal("fixture feed refused: %s", qPrintable(load.error));
    // The move has to be written out: a member of a local object is not moved implicitly on
    // return.
    return std::move(load.feed);
}

// Counts rows of the live table only, not of a generation still being written. The condition is
// pasted into the statement as it stands, with values bound to its placeholders; the default 1=1
// keeps the WHERE clause valid when every row is wanted.
int count(const QString& where = QStringLiteral("1=1"), const SqlValues& values = {})
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE ") + where, values);
    return query.integer(QStringLiteral("n"));
}

// Takes the element by value, so a row shared by several test cases stays complete. The name must
// match exactly, letter case included.
FeedElement without(FeedElement element, const QString& name)
{
    element.removeIf([&](const auto& child) { return child.first == name; });
    return element;
}

// Writes a new generation and puts it in place, as a finished import does.
InsertResult store(const CategoryFeed& feed, const QString& token, const InsertHooks& hooks = {})
{
    CategoryGeneration generation(token);
    const InsertResult result = generation.insert(feed, hooks);
    // Called whatever outcome insert reported, so this helper suits only imports meant to run to
    // their end; tests that stop one, or look at it half-way, use CategoryGeneration directly.
    if (!generation.replaceLive())
        qFatal("the new generation did not replace the live one");
    return result;
}

// Runs `work` on a thread of its own, with a connection of its own, and
// waits for it: what another part of the program would see or do.
void onAnotherThread(const std::function<void()>& work)
{
    // QThread::create returns a thread that is not yet running and belongs to the caller. The wait
    // below must come before the pointer deletes it, and it also keeps alive whatever `work`
    // captured by reference.
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

// What a reader on another connection sees of the live table: its row count
// and its tokens, "" when there are no rows.
QString liveTableSeenElsewhere()
{
    QString seen;
    onAnotherThread([&] {
        // Made inside the lambda so that the query belongs to the other thread and its connection.
        // `seen` needs no lock, because it is read only after that thread has been waited for.
        SqlQuery query;
        // Equal lowest and highest tokens prove that one generation fills the table: "300
        // OLD..OLD" is whole, while "310 NEW..OLD" would be a mixture.
        sqlSelect(query, "SELECT COUNT(*) AS n, MIN(cToken) AS lo, MAX(cToken) AS hi FROM categories");
        seen = QStringLiteral("%1 %2..%3").arg(query.integer("n")).arg(query.text("lo"), query.text("hi"));
    });
    return seen;
}

QStringList tableNames()
{
    SqlQuery query;
    sqlSelect(query, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    QStringList names;
    // sqlSelect leaves the query on its first row, so the loop reads before it advances; an empty
    // result ends it at once.
    for (; !query.eof(); query.next())
        names << query.text("name");
    return names;
}

// The live table's form, whatever its indexes are named: its statement
// from the column list on, and each index's columns.
QStringList formOfTheLiveTable()
{
    SqlQuery query;
    sqlSelect(query, "SELECT sql FROM sqlite_master WHERE type='table' AND name='categories'");
    const QString sql = query.text("sql");
    // Cutting at the first bracket drops the table's name, which a rename may leave in quotes, so
    // that only columns, checks and table options are compared.
    QStringList form{sql.mid(sql.indexOf('('))};
    // Gives one row per index: its unique flag and its column names joined by commas. The word
    // unique is an SQL keyword and has to be quoted as a column name.
    sqlSelect(query,
              "SELECT il.\"unique\" AS u, group_concat(ii.name) AS columns FROM pragma_index_list('categories') il, "
              "pragma_index_info(il.name) ii GROUP BY il.name");
    QStringList indexes;
    for (; !query.eof(); query.next())
        indexes << query.text("u") + ":" + query.text("columns");
    // Index names change from one replacement to the next, and the rows are grouped by name, so
    // their order may change too. Sorting by content makes two forms comparable.
    indexes.sort();
    return form + indexes;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot without that ending. Tests that use the table make a TemplateDatabase of their own before
// any query, so it is destroyed after them.
class TestCategoryImport : public QObject
{
    Q_OBJECT
private slots:
    void storesEveryFieldAsText()
    {
        TemplateDatabase db;
        QVERIFY(db.isOpen());
        // Leading zeros show whether an id was ever turned into a number: "0042" would come back
        // as "42".
        const InsertResult result = store(feedOf({category("0042", "0042", "Toys")}), "TOKEN0000001");
        QCOMPARE(int(result.outcome), int(InsertOutcome::Done));
        SqlQuery row;
        sqlSelect(row, "SELECT * FROM categories");
        QCOMPARE(row.rowCount(), 1);
        QCOMPARE(row.text("cEBID"), QString("0042")); // ids stay text
        QCOMPARE(row.text("cName"), QString("Toys"));
        QCOMPARE(row.text("cBOFE"), QString("true"));
        QCOMPARE(row.text("cLevel"), QString("1"));
        QCOMPARE(row.text("cLSD"), QString("false"));
        QCOMPARE(row.text("cToken"), QString("TOKEN0000001"));
    }

    void refusedRowsAreSkipped_data()
    {
        QTest::addColumn<FeedElement>("element");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("storedName");
        // A row that is accepted as it stands; the cases below change one thing each, so a refusal
        // can be traced to that one change.
        const FeedElement full = category("5", "1", "Books");
        QTest::newRow("complete") << full << true << "Books";
        QTest::newRow("no parent id") << without(full, "CategoryParentID") << false << "";
        QTest::newRow("no name stores an empty name") << without(full, "CategoryName") << true << "";
        // The parent id is present but under a lower-case name. Its refusal shows that field names
        // are matched with their letter case.
        QTest::newRow("parent id in other letter case")
            << FeedElement(without(full, "CategoryParentID") << qMakePair(QString("categoryparentid"), QString("1")))
            << false << "";
        QTest::newRow("name longer than its column") << category("5", "1", QString(76, 'n')) << false << "";
        // The name limit from both sides: 75 characters are stored whole, 76 refuse the row;
        // nothing is cut to fit.
        QTest::newRow("name as long as its column") << category("5", "1", QString(75, 'n')) << true << QString(75, 'n');
        QTest::newRow("id longer than its column") << category("12345678901", "1", "Books") << false << "";
    }
    void refusedRowsAreSkipped()
    {
        QFETCH(FeedElement, element);
        QFETCH(bool, stored);
        QFETCH(QString, storedName);
        TemplateDatabase db;
        // The refused element sits between two good ones: the others still commit.
        const InsertResult result = store(feedOf({category("1", "1", "First"), element, category("9", "1", "Last")}),
                                          "T1");
        QCOMPARE(int(result.outcome), int(InsertOutcome::Done));
        QCOMPARE(result.stored, stored ? 3 : 2);
        QCOMPARE(result.refused, stored ? 0 : 1);
        QCOMPARE(count(), stored ? 3 : 2);
        if (stored) {
            SqlQuery row;
            // Leaves out the two neighbours by name, so the row under test is the only one that
            // can match, even when its name is empty.
            sqlSelect(row, "SELECT cName, cParentID FROM categories WHERE cName<>'First' AND cName<>'Last'");
            QCOMPARE(row.text("cName"), storedName);
        }
    }

    void missingFieldsStoreEmptyTextNotNull()
    {
        TemplateDatabase db;
        store(feedOf({{{"CategoryID", "3"}, {"CategoryParentID", "3"}}}), "T1");
        // In SQL a comparison of NULL with '' is not true, so a NULL in any of the three columns
        // would bring the count to 0.
        QCOMPARE(count("cName = '' AND cLSD = '' AND cBOFE = ''"), 1);
    }

    void progressEverySeventySixthElement()
    {
        TemplateDatabase db;
        QList<int> positions;
        InsertHooks hooks;
        hooks.progress = [&](int position, int maximum) {
            // A failed QCOMPARE returns from the lambda only. The test is still marked as failed,
            // but the import runs on.
            QCOMPARE(maximum, 200);
            positions << position;
        };
        store(feedOf(generatedCategories(200)), "T1", hooks);
        // Positions count from 1 and go up by 76: 1, 77, 153. The next would be 229, past the 200
        // elements, and no closing call is made for the last one.
        QCOMPARE(positions, QList<int>({1, 77, 153}));
    }

    void stopLeavesTheLiveTableAsItWas()
    {
        TemplateDatabase db;
        store(feedOf(generatedCategories(50)), "OLD");
        int looked = 0;
        InsertHooks hooks;
        // Past the first batch, so some of the new rows were committed.
        hooks.stopRequested = [&] { return ++looked > kRowsPerBatch + 100; };
        {
            // The generation goes out of scope without replaceLive before the table is checked, so
            // the checks see what remains once it has been destroyed.
            CategoryGeneration generation("NEW");
            const InsertResult result = generation.insert(feedOf(generatedCategories(3 * kRowsPerBatch)), hooks);
            QCOMPARE(int(result.outcome), int(InsertOutcome::Stopped));
            QCOMPARE(result.stored, kRowsPerBatch + 100);
        }
        QCOMPARE(count("cToken = 'NEW'"), 0);
        QCOMPARE(count("cToken = 'OLD'"), 50);
        QCOMPARE(tableNames().filter("categor"), QStringList{"categories"});
    }

    void replacingLeavesOnlyTheNewGeneration()
    {
        // Three rounds, so the later ones replace a table that was itself put there by a
        // replacement. Rows that piled up would give 60 instead of 10.
        TemplateDatabase db;
        store(feedOf(generatedCategories(30)), "OLD1");
        store(feedOf(generatedCategories(20)), "OLD2");
        store(feedOf(generatedCategories(10)), "NEW");
        QCOMPARE(count(), 10);
        QCOMPARE(count("cToken = 'NEW'"), 10);
    }

    // A reader elsewhere sees the old generation whole while the new one is
    // written, batch after batch, and then the new one whole.
    void readersSeeOneWholeGenerationAtEveryMoment()
    {
        TemplateDatabase db;
        store(feedOf(generatedCategories(300)), "OLD");
        QStringList seen;
        InsertHooks hooks;
        // The hook holds up the import until the other thread has read, so each look falls while
        // insert is still at work.
        hooks.progress = [&](int, int) { seen << liveTableSeenElsewhere(); };
        CategoryGeneration generation("NEW");
        generation.insert(feedOf(generatedCategories(3 * kRowsPerBatch + 10)), hooks);
        // Equal looks shrink to one entry; a single look at another count or token would leave a
        // second one and fail the comparison.
        seen.removeDuplicates();
        QCOMPARE(seen, QStringList{"300 OLD..OLD"});
        // Insert has finished here, yet readers still get the old rows: only replaceLive makes the
        // change visible.
        QCOMPARE(liveTableSeenElsewhere(), QString("300 OLD..OLD"));
        QVERIFY(generation.replaceLive());
        QCOMPARE(liveTableSeenElsewhere(), QString("%1 NEW..NEW").arg(3 * kRowsPerBatch + 10));
    }

    // A save that comes while a batch is being written goes in as soon as
    // that batch is committed, before the next one begins: in its own
    // transaction it sees exactly one batch of the new rows.
    void aWaitingSaveGoesInBeforeTheNextBatch()
    {
        TemplateDatabase db;
        bool saved = false;
        int newRowsSeen = -1;
        std::unique_ptr<QThread> save;
        InsertHooks hooks;
        hooks.progress = [&](int position, int) {
            // True at the second progress call only, so one save is started, early in the first
            // batch.
            if (position != 1 + kProgressEvery)
                return;
            save.reset(QThread::create([&] {
                SqlTransaction transaction;
                SqlQuery query;
                saved = sqlExec(query, "INSERT INTO alerts (name) VALUES ('Lamps')");
                // Counted inside the save's own transaction, before its commit, and from the table
                // being written, since the live one shows nothing of the new rows yet.
                sqlSelect(query, "SELECT COUNT(*) AS n FROM " + kNewCategoryTable);
                newRowsSeen = query.integer("n");
                saved = saved && transaction.commit();
            }));
            save->start();
            // The save now waits for the batch under way.
            QVERIFY(QTest::qWaitFor([] { return waitingWriterCount() > 0; }));
        };
        CategoryGeneration generation("NEW");
        const InsertResult result = generation.insert(feedOf(generatedCategories(3 * kRowsPerBatch)), hooks);
        QCOMPARE(result.stored, 3 * kRowsPerBatch);
        // Guards the call below: if the hook never reached its position, no thread was made.
        QVERIFY(save);
        save->wait();
        QVERIFY(saved);
        // Two batches here would mean that the importer began the next one ahead of the waiting
        // save.
        QCOMPARE(newRowsSeen, kRowsPerBatch);
    }

    // What a run killed half-way left is dropped by the next one.
    void tablesLeftByAKilledRunAreDropped_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("new generation") << kNewCategoryTable;
        QTest::newRow("old generation") << kOldCategoryTable;
    }
    void tablesLeftByAKilledRunAreDropped()
    {
        QFETCH(QString, left);
        TemplateDatabase db;
        SqlQuery query;
        // The leftover has a single column, so it could not take the import's rows; a full import
        // under the new generation's name shows that the table was made afresh.
        QVERIFY(sqlExec(query, "CREATE TABLE " + left + " (cToken TEXT)"));
        QVERIFY(sqlExec(query, "INSERT INTO " + left + " VALUES ('LEFT')"));
        store(feedOf(generatedCategories(20)), "NEW");
        QCOMPARE(count(), 20);
        QCOMPARE(tableNames().filter("categor"), QStringList{"categories"});
    }

    // The new generation's table takes the live one's form, so the table
    // keeps its columns, checks and indexes however often it is replaced.
    void theTableKeepsItsFormThroughReplacements()
    {
        TemplateDatabase db;
        const QStringList form = formOfTheLiveTable();
        QCOMPARE(form.size(), 4); // the statement and three indexes
        // Index names alternate between two forms, so three rounds go to the other name, back, and
        // over again.
        for (const char* token : {"T1", "T2", "T3"}) {
            store(feedOf(generatedCategories(20)), token);
            QCOMPARE(formOfTheLiveTable(), form);
        }
        // A name of 76 characters is still refused after three replacements, so the length check
        // came along. The new generation is empty here and replaces the live one all the same.
        const InsertResult tooLong = store(feedOf({category("5", "5", QString(76, 'n'))}), "T4");
        QCOMPARE(tooLong.refused, 1);
    }

    void twinTableStatements_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<QStringList>("twin");
        // Only names change: the line breaks and STRICT are carried over. The index needs another
        // name because index names are unique within an SQLite database and the live table still
        // holds its own.
        QTest::newRow("as the template makes it")
            << "CREATE TABLE categories (\n  id INTEGER PRIMARY KEY,\n  cName TEXT) STRICT"
            << QStringList{"CREATE INDEX categories_ID1 ON categories (cEBID)"}
            << QStringList{"CREATE TABLE categories_new (\n  id INTEGER PRIMARY KEY,\n  cName TEXT) STRICT",
                           "CREATE INDEX \"categories_ID1_2\" ON categories_new (cEBID)"};
        // A rename leaves the table name in quotes, in the index statements too. This index
        // already ends in _2, so its twin loses that ending.
        QTest::newRow("as a rename leaves it")
            << "CREATE TABLE \"categories\"(id INTEGER)"
            << QStringList{"CREATE UNIQUE INDEX \"categories_id_2\" ON \"categories\" (id)"}
            << QStringList{"CREATE TABLE categories_new(id INTEGER)",
                           "CREATE UNIQUE INDEX \"categories_id\" ON categories_new (id)"};
        QTest::newRow("no indexes") << "CREATE TABLE categories (id)" << QStringList{}
                                    << QStringList{"CREATE TABLE categories_new (id)"};
        QTest::newRow("not a table") << "CREATE VIEW categories AS SELECT 1" << QStringList{} << QStringList{};
        // One statement that cannot be rewritten empties the whole list, so that no twin is made
        // with an index missing.
        QTest::newRow("an index statement cut short")
            << "CREATE TABLE categories (id)" << QStringList{"CREATE INDEX x ON categories"} << QStringList{};
    }
    void twinTableStatements()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, indexes);
        QFETCH(QStringList, twin);
        // The qualification is needed: inside the class the bare name would find this test method
        // first.
        QCOMPARE(quorvel::twinTableStatements(table, indexes, kNewCategoryTable), twin);
    }

    void indexNamesAlternate()
    {
        QCOMPARE(alternateIndexName("categories_id"), QString("categories_id_2"));
        // Applying it twice gives the first name back, so names do not grow with each import.
        QCOMPARE(alternateIndexName(alternateIndexName("categories_id")), QString("categories_id"));
    }

    // Whether the new generation may replace the old one rests on these.
    void countsStoredTopLevelCategories_data()
    {
        QTest::addColumn<QList<FeedElement>>("categories");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("topLevel");
        const FeedElement top = category("7", "7", "Top");
        QTest::newRow("empty list") << QList<FeedElement>() << 0 << 0;
        QTest::newRow("a generated tree") << generatedCategories(30) << 30 << 10;
        QTest::newRow("children only") << QList<FeedElement>({category("8", "7", "A"), category("9", "7", "B")}) << 2
                                       << 0;
        QTest::newRow("no parent ids") << QList<FeedElement>({without(top, "CategoryParentID")}) << 0 << 0;
        // The child is stored although its parent was refused, which gives one stored row and no
        // top level.
        QTest::newRow("top level refused by the table")
            << QList<FeedElement>({category("7", "7", QString(76, 'n')), category("8", "7", "A")}) << 1 << 0;
        // A category is top level when its id equals its parent id. The letter case does not
        // matter to that comparison, but leading zeros do, as the next row shows.
        QTest::newRow("ids differing in letter case only")
            << QList<FeedElement>({category("a7", "A7", "Top")}) << 1 << 1;
        QTest::newRow("ids differing in leading zeros") << QList<FeedElement>({category("07", "7", "Top")}) << 1 << 0;
    }
    void countsStoredTopLevelCategories()
    {
        QFETCH(QList<FeedElement>, categories);
        QFETCH(int, stored);
        QFETCH(int, topLevel);
        TemplateDatabase db;
        const InsertResult result = store(feedOf(categories), "T1");
        QCOMPARE(result.stored, stored);
        QCOMPARE(result.topLevel, topLevel);
        // As the picker finds its top level.
        QCOMPARE(count("cEBID = cParentID"), topLevel);
    }

    void clockTexts_data()
    {
        // The clock's second lasts 999 ms and its minute 60 * 999 = 59940 ms. So 9989 ms still
        // reads 0:09 and 9990 ms reads 0:10, while 124875 ms is 119880 + 4995 and reads 2:05.
        // There are no hours: after 59:00 the minutes start again at 0.
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "Time taken - 0:00";
        QTest::newRow("nine of its seconds") << qint64(9 * 999) << "Time taken - 0:09";
        QTest::newRow("just before ten") << qint64(10 * 999 - 1) << "Time taken - 0:09";
        QTest::newRow("ten of its seconds") << qint64(10 * 999) << "Time taken - 0:10";
        QTest::newRow("ten real seconds") << qint64(10000) << "Time taken - 0:10";
        QTest::newRow("its minute") << qint64(59940) << "Time taken - 1:00";
        QTest::newRow("a real minute") << qint64(60000) << "Time taken - 1:00";
        QTest::newRow("59 of its minutes") << qint64(59 * 59940) << "Time taken - 59:00";
        QTest::newRow("60 of its minutes wrap") << qint64(60 * 59940) << "Time taken - 0:00";
        QTest::newRow("minutes and seconds") << qint64(2 * 59940 + 5 * 999) << "Time taken - 2:05";
    }
    void clockTexts()
    {
        QFETCH(qint64, elapsed);
        QFETCH(QString, text);
        QCOMPARE(elapsedClockText(elapsed), text);
    }

    void workFolderFallsBackToTheDataFolder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("program/");
        const QString data = dir.filePath("data/");
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(data));
        // Both folders are passed with a closing slash, and "_tmp/" is simply added to the one
        // that is chosen. The program folder wins whenever the work folder can be made there.
        QCOMPARE(importWorkFolder(program, data), program + "_tmp/");
        // A program folder where nothing can be created (a file stands in its
        // place, which even root cannot write into).
        const QString blocked = dir.filePath("installed");
        QVERIFY(writeFile(blocked, "not a folder"));
        QCOMPARE(importWorkFolder(blocked + "/", data), data + "_tmp/");
    }

    void downloadDateIsStored()
    {
        recordCategoryDownload(QDate(2026, 3, 4));
        // The day comes first and both parts are padded to two digits. With 4 March a swapped
        // order would show as 03/04.
        QCOMPARE(lastCategoryDownload(), QString("04/03/2026"));
    }
};

QUORVEL_TEST_MAIN(TestCategoryImport)
#include "tst_category_import.moc"

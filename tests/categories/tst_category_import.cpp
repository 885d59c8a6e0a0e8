// Storing a feed: one row per category under the run's token, refused rows
// skipped, stops committing what was written, the sweep of old generations.
#include "FeedFixture.h"
#include "TemplateDatabase.h"
#include "TempHome.h"
#include "categories/CategoryImport.h"
#include "categories/ImportSteps.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
CategoryFeed FeedOf(const QList<FeedElement>& categories)
{
    const QByteArray xml = FeedXml(categories);
    FeedLoad load = ParseCategoryFeed({xml.constData(), size_t(xml.size())});
    if (!load.ok)
        qFatal("fixture feed refused: %s", qPrintable(load.error));
    return std::move(load.feed);
}

int Count(const QString& where = QStringLiteral("1=1"), const SqlValues& values = {})
{
    SqlQuery query;
    SqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE ") + where, values);
    return query.integer(QStringLiteral("n"));
}

FeedElement Without(FeedElement element, const QString& name)
{
    element.removeIf([&](const auto& child) { return child.first == name; });
    return element;
}

// Inserts and commits, as a finished import does.
InsertResult Store(const CategoryFeed& feed, const QString& token, const InsertHooks& hooks = {})
{
    SqlTransaction transaction;
    const InsertResult result = InsertCategories(feed, token, hooks);
    if (!transaction.commit())
        qFatal("commit failed");
    return result;
}
} // namespace

class TestCategoryImport : public QObject
{
    Q_OBJECT
private slots:
    void storesEveryFieldAsText()
    {
        TemplateDatabase db;
        QVERIFY(db.isOpen());
        const InsertResult result = Store(FeedOf({Category("0042", "0042", "Toys")}), "TOKEN0000001");
        QCOMPARE(int(result.outcome), int(InsertOutcome::Done));
        SqlQuery row;
        SqlSelect(row, "SELECT * FROM categories");
        QCOMPARE(row.rowCount(), 1);
        QCOMPARE(row.text("cEBID"), QString("0042"));  // ids stay text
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
        const FeedElement full = Category("5", "1", "Books");
        QTest::newRow("complete") << full << true << "Books";
        QTest::newRow("no parent id") << Without(full, "CategoryParentID") << false << "";
        QTest::newRow("no name stores an empty name") << Without(full, "CategoryName") << true << "";
        QTest::newRow("parent id in other letter case")
            << FeedElement(Without(full, "CategoryParentID") << qMakePair(QString("categoryparentid"), QString("1")))
            << false << "";
        QTest::newRow("name longer than its column")
            << Category("5", "1", QString(76, 'n')) << false << "";
        QTest::newRow("name as long as its column") << Category("5", "1", QString(75, 'n')) << true << QString(75, 'n');
        QTest::newRow("id longer than its column") << Category("12345678901", "1", "Books") << false << "";
    }
    void refusedRowsAreSkipped()
    {
        QFETCH(FeedElement, element);
        QFETCH(bool, stored);
        QFETCH(QString, storedName);
        TemplateDatabase db;
        // The refused element sits between two good ones: the others still commit.
        const InsertResult result =
            Store(FeedOf({Category("1", "1", "First"), element, Category("9", "1", "Last")}), "T1");
        QCOMPARE(int(result.outcome), int(InsertOutcome::Done));
        QCOMPARE(result.stored, stored ? 3 : 2);
        QCOMPARE(result.refused, stored ? 0 : 1);
        QCOMPARE(Count(), stored ? 3 : 2);
        if (stored) {
            SqlQuery row;
            SqlSelect(row, "SELECT cName, cParentID FROM categories WHERE cName<>'First' AND cName<>'Last'");
            QCOMPARE(row.text("cName"), storedName);
        }
    }

    void missingFieldsStoreEmptyTextNotNull()
    {
        TemplateDatabase db;
        Store(FeedOf({{{"CategoryID", "3"}, {"CategoryParentID", "3"}}}), "T1");
        QCOMPARE(Count("cName = '' AND cLSD = '' AND cBOFE = ''"), 1);
    }

    void progressEverySeventySixthElement()
    {
        TemplateDatabase db;
        QList<int> positions;
        InsertHooks hooks;
        hooks.progress = [&](int position, int maximum) {
            QCOMPARE(maximum, 200);
            positions << position;
        };
        Store(FeedOf(GeneratedCategories(200)), "T1", hooks);
        QCOMPARE(positions, QList<int>({1, 77, 153}));
    }

    // Nothing is written outside a transaction the caller can roll back.
    void writesOnlyInsideATransaction()
    {
        TemplateDatabase db;
        const InsertResult result = InsertCategories(FeedOf(GeneratedCategories(5)), "T1");
        QCOMPARE(int(result.outcome), int(InsertOutcome::Failed));
        QCOMPARE(Count(), 0);
    }

    void stopEndsTheLoopUncommitted()
    {
        TemplateDatabase db;
        Store(FeedOf(GeneratedCategories(50)), "OLD");
        int looked = 0;
        InsertHooks hooks;
        hooks.stopRequested = [&] { return ++looked > 100; };
        {
            SqlTransaction transaction;
            const InsertResult result = InsertCategories(FeedOf(GeneratedCategories(200)), "NEW", hooks);
            QCOMPARE(int(result.outcome), int(InsertOutcome::Stopped));
            QCOMPARE(result.stored, 100);
        }
        QCOMPARE(Count("cToken = 'NEW'"), 0);
        QCOMPARE(Count("cToken = 'OLD'"), 50);
    }

    void sweepLeavesOnlyTheNewGeneration()
    {
        TemplateDatabase db;
        Store(FeedOf(GeneratedCategories(30)), "OLD1");
        Store(FeedOf(GeneratedCategories(20)), "OLD2");
        Store(FeedOf(GeneratedCategories(10)), "NEW");
        QVERIFY(DeleteOtherGenerations("NEW"));
        QCOMPARE(Count(), 10);
        QCOMPARE(Count("cToken = 'NEW'"), 10);
    }

    // Whether the new generation may replace the old one rests on these.
    void countsStoredTopLevelCategories_data()
    {
        QTest::addColumn<QList<FeedElement>>("categories");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("topLevel");
        const FeedElement top = Category("7", "7", "Top");
        QTest::newRow("empty list") << QList<FeedElement>() << 0 << 0;
        QTest::newRow("a generated tree") << GeneratedCategories(30) << 30 << 10;
        QTest::newRow("children only") << QList<FeedElement>({Category("8", "7", "A"), Category("9", "7", "B")}) << 2 << 0;
        QTest::newRow("no parent ids") << QList<FeedElement>({Without(top, "CategoryParentID")}) << 0 << 0;
        QTest::newRow("top level refused by the table")
            << QList<FeedElement>({Category("7", "7", QString(76, 'n')), Category("8", "7", "A")}) << 1 << 0;
        QTest::newRow("ids differing in letter case only") << QList<FeedElement>({Category("a7", "A7", "Top")}) << 1 << 1;
        QTest::newRow("ids differing in leading zeros") << QList<FeedElement>({Category("07", "7", "Top")}) << 1 << 0;
    }
    void countsStoredTopLevelCategories()
    {
        QFETCH(QList<FeedElement>, categories);
        QFETCH(int, stored);
        QFETCH(int, topLevel);
        TemplateDatabase db;
        const InsertResult result = Store(FeedOf(categories), "T1");
        QCOMPARE(result.stored, stored);
        QCOMPARE(result.topLevel, topLevel);
        // As the picker finds its top level.
        QCOMPARE(Count("cEBID = cParentID"), topLevel);
    }

    void clockTexts_data()
    {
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
        QCOMPARE(ElapsedClockText(elapsed), text);
    }

    void workFolderFallsBackToTheDataFolder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("program/");
        const QString data = dir.filePath("data/");
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(data));
        QCOMPARE(ImportWorkFolder(program, data), program + "_tmp/");
        // A program folder where nothing can be created (a file stands in its
        // place, which even root cannot write into).
        const QString blocked = dir.filePath("installed");
        QVERIFY(WriteFile(blocked, "not a folder"));
        QCOMPARE(ImportWorkFolder(blocked + "/", data), data + "_tmp/");
    }

    void downloadDateIsStored()
    {
        RecordCategoryDownload(QDate(2026, 3, 4));
        QCOMPARE(LastCategoryDownload(), QString("04/03/2026"));
    }
};

QUORVEL_TEST_MAIN(TestCategoryImport)
#include "tst_category_import.moc"

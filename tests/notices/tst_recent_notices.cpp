/*
 * Checks that recent notices survive in the database and are cut to the newest 500, both in memory
 * and in the table. Each test starts with a database made by init() and dropped by cleanup(). A
 * restart is played by destroying one RecentNotices and constructing another, which has to read
 * its entries back from the table.
 */
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "notices/RecentNotices.h"
#include "storage/SqlQuery.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

// The recent notices in the program's database: the last 500, kept across
// restarts with their times and links, and a database from before them.
class RecentNoticesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_database.reset(); }
    void keepsTheLast500AcrossRestarts();
    void olderDatabaseGetsTheTable();

private:
    int storedRows();

    std::unique_ptr<test::TemplateDatabase> m_database;
    // The 250 milliseconds are there on purpose: a time stored in whole seconds would not compare
    // equal after being read back.
    QDateTime m_now{QDate(2030, 1, 1), QTime(12, 0, 0, 250)};
};

void RecentNoticesTest::init()
{
    m_database = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_database->isOpen());
    QVERIFY(ensureRecentNoticesTable());
}

// Counts with its own SQL, so the table is checked apart from the list that RecentNotices holds in
// memory.
int RecentNoticesTest::storedRows()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM recent_notices"));
    return query.integer(QStringLiteral("n"));
}

void RecentNoticesTest::keepsTheLast500AcrossRestarts()
{
    {
        RecentNotices recent;
        QSignalSpy changed(&recent, &RecentNotices::changed);
        for (int i = 0; i < 520; ++i)
            recent.add(m_now.addSecs(i), QStringLiteral("notice %1 <ahref=\"%1\">here</a>").arg(i));
        // One signal for each add, also for the last 20, which push out an old entry. Notices 0 to
        // 519 were added, so 20 is the oldest one left.
        QCOMPARE(changed.size(), 520);
        QCOMPARE(recent.entries().size(), RecentNotices::kKept);
        QCOMPARE(recent.entries().first().markup, QStringLiteral("notice 20 <ahref=\"20\">here</a>"));
    }
    QCOMPARE(storedRows(), 500);

    // The next run reads them back, oldest first, times to the millisecond.
    RecentNotices afterRestart;
    const QList<RecentNotices::Entry>& entries = afterRestart.entries();
    QCOMPARE(entries.size(), RecentNotices::kKept);
    QCOMPARE(entries.first().markup, QStringLiteral("notice 20 <ahref=\"20\">here</a>"));
    QCOMPARE(entries.last().markup, QStringLiteral("notice 519 <ahref=\"519\">here</a>"));
    QCOMPARE(entries.last().at, m_now.addSecs(519));

    // The list read back is already full, so this add must drop the oldest entry and its row.
    afterRestart.add(m_now.addSecs(600), QStringLiteral("one more"));
    QCOMPARE(afterRestart.entries().size(), RecentNotices::kKept);
    QCOMPARE(afterRestart.entries().last().markup, QStringLiteral("one more"));
    QCOMPARE(storedRows(), 500);
}

void RecentNoticesTest::olderDatabaseGetsTheTable()
{
    SqlQuery query;
    // init() has just made the table; dropping it gives the state of a database from before it.
    // Constructing RecentNotices must then work and give an empty list.
    QVERIFY(sqlExec(query, QStringLiteral("DROP TABLE recent_notices")));
    RecentNotices before;
    QVERIFY(before.entries().isEmpty()); // nothing to read, nothing lost

    QVERIFY(ensureRecentNoticesTable());
    QVERIFY(ensureRecentNoticesTable()); // a second start changes nothing
    RecentNotices recent;
    recent.add(m_now, QStringLiteral("first"));
    QCOMPARE(storedRows(), 1);
}

QUORVEL_TEST_MAIN(RecentNoticesTest)
#include "tst_recent_notices.moc"

/*
 * Checks which stored results an alert keeps and how they are placed in a grid. The tests share
 * one database, emptied through init() before every run, and store rows whose times are offsets
 * from a fixed noon. They read the rows back through loadKeptResults, which is given that same
 * noon as now and a span from timeWindowSeconds. Local times are stored as text, so these tests
 * also depend on parseLocalTime, which has its own table. The functions ending in _data feed the
 * test of the same name, one run per row.
 */
#include "ResultsFixture.h"
#include "TempHome.h"
#include "checking/LocalTime.h"
#include "results/ResultMarks.h"
#include "results/ResultsQuery.h"
#include "storage/SqlQuery.h"

#include <QtTest>

using namespace quorvel;
using quorvel::test::localTimeText;
using quorvel::test::StoredResult;

namespace {
// A fixed moment in local time, so offsets give the same result on any day the tests run. Day 10
// and month 3 differ, so a reader that swaps them lands on 3 October and fails.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));
}

class TestResultsQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void timeWindowSeconds_data();
    void timeWindowSeconds();
    void parseLocalTime_data();
    void parseLocalTime();
    void keptRow_data();
    void keptRow();
    void keptRowsCarryTheirFields();
    void otherAlertsRowsStayOut();
    void hiddenRowsStayOutOfTheirAlertOnly();
    void gridRows_data();
    void gridRows();

private:
    // Made once in initTestCase and used by all the tests; init() clears it, so no test may count
    // on rows stored by another.
    std::unique_ptr<test::ResultsDatabase> m_db;
};

void TestResultsQuery::initTestCase()
{
    m_db = std::make_unique<test::ResultsDatabase>();
    // A failure here makes Qt Test skip the remaining tests, so they never work on a database that
    // did not open.
    QVERIFY(m_db->isOpen());
}

void TestResultsQuery::init()
{
    // Runs before every data row as well as every plain test. Each row of keptRow stores item 1001
    // again and expects at most one result, so a leftover would be counted too.
    m_db->clear();
}

void TestResultsQuery::timeWindowSeconds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("5 minutes") << 0 << qint64(300);
    QTest::newRow("10 minutes") << 1 << qint64(600);
    QTest::newRow("30 minutes") << 2 << qint64(1800);
    QTest::newRow("1 hour") << 3 << qint64(3600);
    QTest::newRow("12 hours") << 4 << qint64(43200);
    QTest::newRow("1 day") << 5 << qint64(86400);
    // The widest window is a finite span: 290 days of 86400 seconds make 25056000.
    QTest::newRow("Anytime") << 6 << qint64(25056000);
    // An index outside 0 to 6 falls back to the Anytime span instead of failing. A Qt list reports
    // -1 when nothing is selected; 7 is the first index past the end.
    QTest::newRow("no selection") << -1 << qint64(25056000);
    QTest::newRow("beyond the list") << 7 << qint64(25056000);
}

void TestResultsQuery::timeWindowSeconds()
{
    QFETCH(int, index);
    QFETCH(qint64, seconds);
    // The namespace is needed: inside the class the bare name finds this test slot, not the
    // function under test.
    QCOMPARE(quorvel::timeWindowSeconds(index), seconds);
}

void TestResultsQuery::parseLocalTime_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDateTime in this column means that the text must be refused.
    QTest::addColumn<QDateTime>("moment");
    const QDate day(2024, 3, 10);
    QTest::newRow("24-hour") << "10/03/2024 14:05:07" << QDateTime(day, QTime(14, 5, 7));
    QTest::newRow("one-digit hour") << "10/03/2024 9:05:07" << QDateTime(day, QTime(9, 5, 7));
    QTest::newRow("no seconds") << "10/03/2024 09:05" << QDateTime(day, QTime(9, 5));
    // With a PM mark the hour is read on the 12-hour clock: 2:05:07 becomes 14:05:07.
    QTest::newRow("afternoon with PM") << "10/03/2024 2:05:07 PM" << QDateTime(day, QTime(14, 5, 7));
    // A date alone is accepted and means 00:00, because a midnight time may be written without its
    // time part.
    QTest::newRow("midnight leaves the time out") << "10/03/2024" << QDateTime(day, QTime(0, 0));
    // Both 1 December and 12 January exist, so a swapped reading would parse without complaint;
    // comparing the moment is what catches it.
    QTest::newRow("day before month") << "01/12/2024 10:00:00" << QDateTime(QDate(2024, 12, 1), QTime(10, 0));
    QTest::newRow("year first") << "2024-03-10 12:00:00" << QDateTime();
    // A day that does not exist is refused rather than rolled over to 2 March.
    QTest::newRow("no such day") << "31/02/2024 10:00:00" << QDateTime();
    QTest::newRow("no such hour") << "10/03/2024 25:00:00" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestResultsQuery::parseLocalTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, moment);
    const std::optional<QDateTime> parsed = quorvel::parseLocalTime(text);
    // Success is compared first, so a refused text is never dereferenced below.
    QCOMPARE(parsed.has_value(), moment.isValid());
    if (parsed)
        QCOMPARE(*parsed, moment);
}

void TestResultsQuery::keptRow_data()
{
    // With buyItNow set, the start time is measured against the window and a price is required.
    // Otherwise the end time is measured and the price plays no part.
    QTest::addColumn<bool>("buyItNow");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("startOffset"); // seconds from now
    // Also seconds from now: a negative value is an auction that has already ended.
    QTest::addColumn<int>("endOffset");
    QTest::addColumn<QVariant>("buynow");
    QTest::addColumn<bool>("kept");
    // An invalid QVariant stands for a price that was never stored, as opposed to one stored as
    // empty text. Buy-it-now mode must leave out both.
    const QVariant none;
    const QVariant empty = QStringLiteral("");
    const QVariant price = QStringLiteral("20.00");

    // Window 0 spans 300 seconds and the edge is excluded: 299 is kept, 300 is not.
    QTest::newRow("ends inside the window") << false << 0 << -3600 << 299 << none << true;
    QTest::newRow("ends at the window's edge") << false << 0 << -3600 << 300 << none << false;
    // The distance is taken without its sign, so an auction that ended 299 seconds ago is kept
    // just like one with 299 seconds to go.
    QTest::newRow("ended inside the window") << false << 0 << -3600 << -299 << none << true;
    QTest::newRow("ended at the window's edge") << false << 0 << -3600 << -300 << none << false;
    // The start is 10 seconds away and there is a price, yet the end at 5000 seconds is outside
    // 300, so the row is left out.
    QTest::newRow("start time does not count") << false << 0 << -10 << 5000 << price << false;
    QTest::newRow("12 hours") << false << 4 << -3600 << 43199 << none << true;
    QTest::newRow("12 hours edge") << false << 4 << -3600 << 43200 << none << false;
    QTest::newRow("Anytime inside") << false << 6 << -3600 << 25055999 << none << true;
    QTest::newRow("Anytime edge") << false << 6 << -3600 << 25056000 << none << false;
    QTest::newRow("no selection is Anytime") << false << -1 << -3600 << 25055999 << none << true;
    // Window 1 spans 600 seconds. The start at 599 decides, although the end at 90000 is far
    // outside.
    QTest::newRow("buy it now, started inside") << true << 1 << -599 << 90000 << price << true;
    // The reverse case: the end is 60 seconds away, but the start at exactly 600 is on the
    // excluded edge.
    QTest::newRow("buy it now, started at the edge") << true << 1 << -600 << 60 << price << false;
    QTest::newRow("buy it now without price") << true << 1 << -60 << 60 << empty << false;
    QTest::newRow("buy it now, price never stored") << true << 1 << -60 << 60 << none << false;
    // The same offsets and empty price as in the row named "buy it now without price"; only the
    // mode differs, and the row is kept.
    QTest::newRow("all auctions without buy-now price") << false << 1 << -60 << 60 << empty << true;
}

void TestResultsQuery::keptRow()
{
    QFETCH(bool, buyItNow);
    QFETCH(int, window);
    QFETCH(int, startOffset);
    QFETCH(int, endOffset);
    QFETCH(QVariant, buynow);
    QFETCH(bool, kept);

    StoredResult stored;
    stored.itemId = QStringLiteral("1001");
    // Rows hold their times as local text, so the offset is turned into text here and has to
    // survive being parsed again on loading.
    stored.localStartTime = localTimeText(kNow.addSecs(startOffset));
    stored.localEndTime = localTimeText(kNow.addSecs(endOffset));
    stored.buyItNowPrice = buynow;
    QVERIFY(m_db->insert(stored));

    // No alert is set on the stored row, so it belongs to the default one, alert 1, which is
    // loaded here.
    const std::vector<ResultRow> rows = loadKeptResults(1, buyItNow, quorvel::timeWindowSeconds(window), kNow);
    QCOMPARE(rows.size(), size_t(kept ? 1 : 0));
    // The distance is the unsigned number of seconds to the time that decided: a start offset of
    // -599 gives 599. The check on kept comes first because front() on an empty vector is
    // undefined.
    if (kept)
        QCOMPARE(rows.front().distance, qAbs(qint64(buyItNow ? startOffset : endOffset)));
}

void TestResultsQuery::keptRowsCarryTheirFields()
{
    StoredResult first;
    first.itemId = QStringLiteral("2001");
    first.localEndTime = localTimeText(kNow.addSecs(100));
    // Markup in a title must come back exactly as stored; loading neither strips nor escapes it.
    first.title = QStringLiteral("Box of 200 <b>bulbs</b>");
    first.pageAddress = QStringLiteral("http://127.0.0.1/itm/2001");
    first.price = QStringLiteral("8.99");
    first.buyItNowPrice = QStringLiteral("15.00");
    first.currency = QStringLiteral("GBP");
    first.bidCount = QStringLiteral("4");
    // This text is what makes isNew() true. The last row sets no status and must not count as new.
    first.status = QStringLiteral("new");
    first.picture = QStringLiteral("127.0.0.1/p/2001.jpg");
    StoredResult unreadable;
    unreadable.itemId = QStringLiteral("2002");
    // No date can be read from this text. The row is skipped, and the rows around it still load.
    unreadable.localEndTime = QStringLiteral("tomorrow");
    StoredResult last;
    last.itemId = QStringLiteral("2003");
    // Ends sooner than the first row, 50 seconds against 100, yet must come after it: the result
    // is not sorted by end time.
    last.localEndTime = localTimeText(kNow.addSecs(50));
    for (const StoredResult& stored : {first, unreadable, last})
        QVERIFY(m_db->insert(stored));

    const std::vector<ResultRow> rows = loadKeptResults(1, false, quorvel::timeWindowSeconds(6), kNow);
    QCOMPARE(rows.size(), size_t(2));
    const ResultRow& row = rows.front();
    QCOMPARE(row.itemId, QStringLiteral("2001"));
    QCOMPARE(row.title, QStringLiteral("Box of 200 <b>bulbs</b>"));
    QCOMPARE(row.pageAddress, QStringLiteral("http://127.0.0.1/itm/2001"));
    QCOMPARE(row.price, QStringLiteral("8.99"));
    QCOMPARE(row.buyItNowPrice, QStringLiteral("15.00"));
    QCOMPARE(row.currency, QStringLiteral("GBP"));
    QCOMPARE(row.bidCount, QStringLiteral("4"));
    QCOMPARE(row.picture, QStringLiteral("127.0.0.1/p/2001.jpg"));
    QVERIFY(row.isNew());
    QCOMPARE(row.distance, qint64(100));
    // In the order stored, the unreadable one left out.
    QCOMPARE(rows.back().itemId, QStringLiteral("2003"));
    QVERIFY(!rows.back().isNew());
}

void TestResultsQuery::otherAlertsRowsStayOut()
{
    StoredResult mine;
    mine.itemId = QStringLiteral("3001");
    mine.localEndTime = localTimeText(kNow.addSecs(10));
    // A copy, so the two rows differ in nothing but alert and item id, and both end inside the
    // window.
    StoredResult theirs = mine;
    theirs.alertId = 2;
    theirs.itemId = QStringLiteral("3002");
    QVERIFY(m_db->insert(mine));
    QVERIFY(m_db->insert(theirs));

    const std::vector<ResultRow> rows = loadKeptResults(2, false, quorvel::timeWindowSeconds(0), kNow);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().itemId, QStringLiteral("3002"));
    // No row belongs to alert 0, and even the widest window must not make it stand for every
    // alert.
    QVERIFY(loadKeptResults(0, false, quorvel::timeWindowSeconds(6), kNow).empty());
}

// A hidden item is left out of its own alert's results only, counted once
// however often it is hidden, and forgotten with its alert.
void TestResultsQuery::hiddenRowsStayOutOfTheirAlertOnly()
{
    // A real row in the alerts table, since the end of the test deletes it to see its hidden marks
    // go.
    const qint32 alert = test::insertAlert(QStringLiteral("Pens"), QStringLiteral("pen"));
    StoredResult mine;
    mine.alertId = alert;
    mine.itemId = QStringLiteral("4001");
    mine.localEndTime = localTimeText(kNow.addSecs(10));
    StoredResult kept = mine;
    kept.itemId = QStringLiteral("4002");
    StoredResult sameItemElsewhere = mine;
    // The same item under the next alert id. It shows that a mark belongs to the pair of alert and
    // item, not to the item alone.
    sameItemElsewhere.alertId = alert + 1;
    QVERIFY(m_db->insert(mine) && m_db->insert(kept) && m_db->insert(sameItemElsewhere));

    QVERIFY(hideResult(alert, QStringLiteral("4001")));
    // Hiding an item a second time still reports success, and the count stays at 1.
    QVERIFY(hideResult(alert, QStringLiteral("4001")));
    QCOMPARE(hiddenResultCount(alert), 1);
    const std::vector<ResultRow> rows = loadKeptResults(alert, false, quorvel::timeWindowSeconds(0), kNow);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().itemId, QStringLiteral("4002"));
    QCOMPARE(loadKeptResults(alert + 1, false, quorvel::timeWindowSeconds(0), kNow).size(), size_t(1));

    SqlQuery query;
    // The alert is deleted by plain SQL, with no call to the functions that handle marks. The
    // count must still drop to 0.
    QVERIFY(sqlExec(query, QStringLiteral("DELETE FROM alerts WHERE id=:S0"), {alert}));
    QCOMPARE(hiddenResultCount(alert), 0);
}

void TestResultsQuery::gridRows_data()
{
    QTest::addColumn<QStringList>("itemIds");
    // The grid row given to each result, in the order of the ids.
    QTest::addColumn<QList<int>>("placement");
    QTest::newRow("none") << QStringList{} << QList<int>{};
    QTest::newRow("all with ids") << QStringList{"1", "2", "3"} << QList<int>{0, 1, 2};
    // The row number moves on only after a result with an id. "1" takes row 0, the empty one row
    // 1, and "3" takes row 1 again, in its place.
    QTest::newRow("empty id overwritten by the next") << QStringList{"1", "", "3"} << QList<int>{0, 1, 1};
    QTest::newRow("first empty") << QStringList{"", "2"} << QList<int>{0, 0};
    // Several empty ids in a row share one place: three results land on row 0, and "4" is the
    // first to reach row 1.
    QTest::newRow("empty ids in a row") << QStringList{"", "", "3", "4"} << QList<int>{0, 0, 0, 1};
    // Nothing follows to take the place of the last empty one, so it keeps a row of its own.
    QTest::newRow("last empty stays") << QStringList{"1", ""} << QList<int>{0, 1};
}

void TestResultsQuery::gridRows()
{
    QFETCH(QStringList, itemIds);
    QFETCH(QList<int>, placement);
    std::vector<ResultRow> rows;
    for (const QString& id : itemIds)
        rows.push_back(ResultRow{id, {}, {}, {}, {}, {}, {}, {}, {}, 0, {}, {}});
    const std::vector<int> assigned = assignGridRows(rows);
    // QCOMPARE wants the same type on both sides, so the vector is copied into a QList.
    QCOMPARE(QList<int>(assigned.begin(), assigned.end()), placement);
}

QUORVEL_TEST_MAIN(TestResultsQuery)
#include "tst_resultsquery.moc"

/*
 * Runs the SQL helpers against a real SQLite file and checks what they store, refuse, log and
 * leave behind. A test passes a statement with markers such as :S0 and a value list to sqlExec or
 * sqlSelect, then reads rows and the error state back through a SqlQuery. The helpers take no
 * connection argument: they work on the one that database::open() set up, which the fixture object
 * held by the test class provides. That connection and the programWide switch are shared state, so
 * both are set up afresh around every test.
 */
#include "LogCapture.h"
#include "StorageFixture.h"
#include "TempHome.h"
#include "base/ProgramWide.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quorvel;

// QTest keeps data table cells by meta type, so this is needed for SqlValues to serve as a column
// in displayText_data().
Q_DECLARE_METATYPE(quorvel::SqlValues)

namespace {

// The marker number is the position in the value list, so this text and the order in alertUpdate()
// must change together. The last marker, :S15, is the row id in the WHERE clause.
const QString kUpdateAlert = QStringLiteral(
    "UPDATE alerts SET name=:S0, keywords=:S1, searchtype=:S2, startedwithin=:S3, category=:S4, "
    "usecategory=:S5, Eautomatic=:S6, automatic=:S7, searchdesc=:S8, misspellings=:S9, "
    "listedpaypal=:S10, minPrice=:S11, maxPrice=:S12, country=:S13, audio=:S14 WHERE id=:S15");

// A count(*) that works gives one row even for an empty table, so having no row means the
// statement failed. Returning -1 then keeps a failure from passing as a count of 0. The table name
// is joined into the text because SQL can't bind names as values.
int countOf(const QString& table)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM ") + table);
    return query.eof() ? -1 : query.integer(QStringLiteral("n"));
}

// Adds an alert with only its name set and returns its id by asking for the highest one. That is
// the new row only while the insert succeeds, ids grow and nobody else is writing. If the insert
// is refused, the caller gets the id of an older row instead.
qint32 addAlert(const QString& name)
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {name});
    sqlSelect(query, QStringLiteral("SELECT max(id) AS id FROM alerts"));
    return query.integer(QStringLiteral("id"));
}

// Lists the values in marker order :S0 to :S15 for kUpdateAlert. Only the name, the minimum price
// at :S11 and the id vary, so a test can make one value too wide while the other columns stay
// acceptable.
SqlValues alertUpdate(const QString& name, const QString& minPrice, qint32 id)
{
    return {name,
            QStringLiteral("kw"),
            1,
            2,
            QStringLiteral("cat"),
            true,
            true,
            3,
            false,
            true,
            false,
            minPrice,
            QStringLiteral("99"),
            QStringLiteral("Canada"),
            true,
            id};
}

} // namespace

// QTest runs the private slots in declared order, with init() before and cleanup() after each
// test. A slot ending in _data fills the table for the slot of the same name, which then runs once
// per row, with a new database for that row too.
class TestSql : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void columnWidthsAndEmptyText_data();
    void columnWidthsAndEmptyText();
    void refusedValueFailsWholeUpdate();
    void nullReadsAsEmptyZeroAndNo();
    void namesMatchAndSortWithoutCase();
    void displayText_data();
    void displayText();
    void emptyValueListRunsStatementUnchanged();
    void failedSelectLeavesNoRowsAndQueryStaysUsable();
    void statementLoggingFollowsSwitch();
    void failureIsLoggedAndNotRaised();
    void notADatabaseFailsToOpen();
    void statementsWithoutConnectionFindNoRows();
    void concurrentWritersLoseNothing();
    void transactionRollsBackUnlessCommitted();
    void writeAheadLogShrinksBackToItsLimit();
    void olderDatabaseGetsItsIndexesOnOpen_data();
    void olderDatabaseGetsItsIndexesOnOpen();

private:
    // Owns the test database. A test may reset it early, since resetting an empty pointer in
    // cleanup() does nothing.
    std::unique_ptr<test::TemplateDatabase> m_db;
};

void TestSql::init()
{
    m_db = std::make_unique<test::TemplateDatabase>();
    // A failed check here makes QTest skip the test body, so no test runs without its database.
    QVERIFY(m_db->isOpen());
    // The switch is global to the process. A failing QVERIFY returns from a test at once, so a
    // test can't be relied on to turn the switch off again; init() and cleanup() do it instead.
    programWide.logStatements = false;
}

void TestSql::cleanup()
{
    m_db.reset();
    programWide.logStatements = false;
}

// A row names one column, one value and whether the table should take it. Several columns are
// tried both at their widest accepted length and one character beyond, for example 100 and 101 for
// name, so a limit that moves by one in either direction shows up.
void TestSql::columnWidthsAndEmptyText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored");

    const auto text = [](int length) { return QString(length, QLatin1Char('x')); };
    QTest::newRow("name 100") << "alerts"
                              << "name" << text(100) << true;
    QTest::newRow("name 101") << "alerts"
                              << "name" << text(101) << false;
    // These 100 letters take 200 bytes in UTF-8, so the row passes only if the width is counted in
    // characters and not in bytes.
    QTest::newRow("name 100 accented letters") << "alerts"
                                               << "name" << QString(100, QChar(0xE9)) << true;
    // An empty string and a null QString are different cases: name refuses the first and accepts
    // the second, which goes in as NULL.
    QTest::newRow("name empty") << "alerts"
                                << "name" << QStringLiteral("") << false;
    QTest::newRow("name NULL") << "alerts"
                               << "name" << QString() << true;
    QTest::newRow("keywords 255") << "alerts"
                                  << "keywords" << text(255) << true;
    QTest::newRow("keywords 256") << "alerts"
                                  << "keywords" << text(256) << false;
    // Unlike name, this column does accept an empty string, so the rule on empty text belongs to
    // the column and isn't general.
    QTest::newRow("keywords empty") << "alerts"
                                    << "keywords" << QStringLiteral("") << true;
    QTest::newRow("category 51") << "alerts"
                                 << "category" << text(51) << false;
    QTest::newRow("minPrice 10") << "alerts"
                                 << "minPrice" << text(10) << true;
    QTest::newRow("minPrice 11") << "alerts"
                                 << "minPrice" << text(11) << false;
    QTest::newRow("maxPrice 11") << "alerts"
                                 << "maxPrice" << text(11) << false;
    QTest::newRow("country 256") << "alerts"
                                 << "country" << text(256) << false;
    QTest::newRow("ebayid 51") << "auctions"
                               << "ebayid" << text(51) << false;
    // At 5000 characters this row shows that titles are not held to a short width like the columns
    // around it.
    QTest::newRow("auctiontitle long") << "auctions"
                                       << "auctiontitle" << text(5000) << true;
    QTest::newRow("bidcount 13") << "auctions"
                                 << "bidcount" << text(13) << false;
    QTest::newRow("token 12") << "auctions"
                              << "token" << text(12) << true;
    QTest::newRow("token 13") << "auctions"
                              << "token" << text(13) << false;
    QTest::newRow("status new") << "auctions"
                                << "status" << QStringLiteral("new") << true;
    QTest::newRow("status empty") << "auctions"
                                  << "status" << QStringLiteral("") << false;
    QTest::newRow("status 11") << "auctions"
                               << "status" << text(11) << false;
    QTest::newRow("pic 76") << "auctions"
                            << "pic" << text(76) << false;
    QTest::newRow("cEBID 11") << "categories"
                              << "cEBID" << text(11) << false;
    QTest::newRow("cName 75") << "categories"
                              << "cName" << text(75) << true;
    QTest::newRow("cName 76") << "categories"
                              << "cName" << text(76) << false;
    QTest::newRow("cParentID empty") << "categories"
                                     << "cParentID" << QStringLiteral("") << false;
    QTest::newRow("cParentID NULL") << "categories"
                                    << "cParentID" << QString() << true;
    QTest::newRow("cToken empty") << "categories"
                                  << "cToken" << QStringLiteral("") << false;
    QTest::newRow("cToken 13") << "categories"
                               << "cToken" << text(13) << false;
}

void TestSql::columnWidthsAndEmptyText()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, stored);

    SqlQuery query;
    // Only the table and column names are placed in the text; the value travels through :S0. The
    // result isn't checked here because the row count below tells whether the insert was refused.
    sqlExec(query, QStringLiteral("INSERT into %1 (%2) VALUES (:S0)").arg(table, column), {value});
    // The table starts empty for every data row, so the count is exactly 1 or 0.
    QCOMPARE(countOf(table), stored ? 1 : 0);
    if (!stored)
        return;
    sqlSelect(query, QStringLiteral("SELECT * FROM ") + table);
    // QString compares null and empty as equal, so the NULL rows pass here when the column reads
    // back as empty text.
    QCOMPARE(query.text(column), value);
}

// One value that is too wide must stop the whole UPDATE, leaving no column changed. The same
// update with a price one character shorter must then go through.
void TestSql::refusedValueFailsWholeUpdate()
{
    const qint32 id = addAlert(QStringLiteral("Original"));
    SqlQuery query;
    // The price has 11 characters and the column holds 10. The other fifteen values are
    // acceptable, so a partial update would show as a changed name or as "kw" in keywords.
    sqlExec(query, kUpdateAlert, alertUpdate(QStringLiteral("Renamed"), QStringLiteral("12345678901"), id));
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {id});
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(query.text(QStringLiteral("name")), QStringLiteral("Original"));
    QCOMPARE(query.text(QStringLiteral("keywords")), QString());

    sqlExec(query, kUpdateAlert, alertUpdate(QStringLiteral("Renamed"), QStringLiteral("1234567890"), id));
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {id});
    QCOMPARE(query.text(QStringLiteral("name")), QStringLiteral("Renamed"));
    QCOMPARE(query.text(QStringLiteral("minPrice")), QStringLiteral("1234567890"));
    // The value 2 is fourth in alertUpdate() and so belongs to :S3, startedwithin. The columns
    // checked here lie at different places in the list, which would reveal values that had slipped
    // by a position.
    QCOMPARE(query.integer(QStringLiteral("startedwithin")), 2);
    QCOMPARE(query.yesNo(QStringLiteral("usecategory")), true);
    QCOMPARE(query.yesNo(QStringLiteral("searchdesc")), false);
    QCOMPARE(query.text(QStringLiteral("country")), QStringLiteral("Canada"));
}

void TestSql::nullReadsAsEmptyZeroAndNo()
{
    SqlQuery query;
    // Only ebayid is given, so price and parent keep whatever the table gives to columns left out.
    // Reading them must yield empty text and 0 rather than an error.
    sqlExec(query, QStringLiteral("INSERT into auctions (ebayid) VALUES (:S0)"), {QStringLiteral("1")});
    sqlSelect(query, QStringLiteral("SELECT * FROM auctions"));
    QCOMPARE(query.rowCount(), 1);
    QVERIFY(query.text(QStringLiteral("price")).isEmpty());
    QCOMPARE(query.integer(QStringLiteral("parent")), 0);

    addAlert(QStringLiteral("New"));
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts"));
    QCOMPARE(query.integer(QStringLiteral("automatic")), 0);
    QCOMPARE(query.yesNo(QStringLiteral("audio")), false);
    QVERIFY(query.text(QStringLiteral("country")).isEmpty());
}

void TestSql::namesMatchAndSortWithoutCase()
{
    for (const char* name : {"camera", "Banana", "apple", "Dog", "CHERRY"})
        addAlert(QString::fromLatin1(name));

    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("CAMERA")});
    QCOMPARE(query.rowCount(), 1);
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("cherry")});
    QCOMPARE(query.rowCount(), 1);

    // Plain byte order would put the capitals first: Banana, CHERRY, Dog, apple, camera. The
    // expected list mixes both cases, so it holds only when sorting ignores case.
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name ASC"));
    QStringList order;
    for (; !query.eof(); query.next())
        order << query.text(QStringLiteral("name"));
    QCOMPARE(order, QStringList({QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("camera"),
                                 QStringLiteral("CHERRY"), QStringLiteral("Dog")}));
}

void TestSql::displayText_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<SqlValues>("values");
    QTest::addColumn<QString>("expected");

    // The values are v0 to v15, so the number in the result must equal the number of the marker it
    // replaced, including the two-digit ones.
    SqlValues sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.emplace_back(QStringLiteral("v%1").arg(i));
    QTest::newRow("sixteen values") << kUpdateAlert << sixteen
                                    << QStringLiteral("UPDATE alerts SET name=v0, keywords=v1, searchtype=v2, "
                                                      "startedwithin=v3, category=v4, usecategory=v5, "
                                                      "Eautomatic=v6, automatic=v7, searchdesc=v8, "
                                                      "misspellings=v9, listedpaypal=v10, minPrice=v11, "
                                                      "maxPrice=v12, country=v13, audio=v14 WHERE id=v15");
    // Text appears without quotes and booleans as the words True and False.
    QTest::newRow("kinds of value") << QStringLiteral("X :S0 :S1 :S2 :S3")
                                    << SqlValues{QStringLiteral("t"), 42, true, false}
                                    << QStringLiteral("X t 42 True False");
    // A marker is found whatever the case of its letter, and one value can fill several places.
    QTest::newRow("marker in other case")
        << QStringLiteral("a=:s0 AND b=:S0") << SqlValues{QStringLiteral("x")} << QStringLiteral("a=x AND b=x");
    // With no values nothing is replaced, so text that merely looks like a marker survives.
    QTest::newRow("no values") << QStringLiteral("SELECT ':S0'") << SqlValues{} << QStringLiteral("SELECT ':S0'");
}

// Values are put in without quotes, so the result is meant for reading, as in the log lines
// checked further down, and not for running as SQL.
void TestSql::displayText()
{
    QFETCH(QString, statement);
    QFETCH(SqlValues, values);
    QFETCH(QString, expected);
    QCOMPARE(sqlDisplayText(statement, values), expected);
}

void TestSql::emptyValueListRunsStatementUnchanged()
{
    SqlQuery query;
    // Inside quotes :S0 is a plain SQL string, not a marker. With no value list the statement has
    // to reach the database as written, and the row returns that very text.
    sqlSelect(query, QStringLiteral("SELECT ':S0' AS marker"));
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(query.text(QStringLiteral("marker")), QStringLiteral(":S0"));

    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES ('plain')"));
    QCOMPARE(countOf(QStringLiteral("alerts")), 1);
}

void TestSql::failedSelectLeavesNoRowsAndQueryStaysUsable()
{
    addAlert(QStringLiteral("one"));
    addAlert(QStringLiteral("two"));
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts"));
    QCOMPARE(query.rowCount(), 2);
    QVERIFY(!query.failed());

    // The query still holds two rows from the previous select. A failure must drop them, or a
    // caller looping until eof() would work on stale data.
    sqlSelect(query, QStringLiteral("SELECT * FROM nosuchtable WHERE id=:S0"), {1});
    QCOMPARE(query.rowCount(), 0);
    QVERIFY(query.eof());
    QVERIFY(query.failed());
    QVERIFY2(query.errorText().contains(QStringLiteral("nosuchtable")), qPrintable(query.errorText()));
    QVERIFY(query.text(QStringLiteral("name")).isEmpty());

    // The same object is used again on purpose: a new select has to clear the error state and
    // start on its first row.
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name"));
    QCOMPARE(query.rowCount(), 2);
    QVERIFY(!query.failed());
    QVERIFY(!query.eof());
    QCOMPARE(query.text(QStringLiteral("name")), QStringLiteral("one"));
    query.next();
    QCOMPARE(query.text(QStringLiteral("name")), QStringLiteral("two"));
    query.next();
    QVERIFY(query.eof());

    sqlExec(query, QStringLiteral("DELETE FROM alerts WHERE name=:S0"), {QStringLiteral("one")});
    // The delete removes one alert, yet rowCount() is 0: it counts the rows held for reading, not
    // the rows a statement changed.
    QCOMPARE(query.rowCount(), 0);
}

void TestSql::statementLoggingFollowsSwitch()
{
    test::LogCapture log;
    SqlQuery query;
    // The switch is still off from init(), so this statement must leave no line.
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("quiet")});
    QVERIFY(log.startingWith(QStringLiteral("SQL Query")).isEmpty());

    programWide.logStatements = true;
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("loud")});
    // No alert has id 7 because the table is empty. The statement is logged all the same, since
    // logging doesn't depend on rows being found.
    sqlExec(query, QStringLiteral("DELETE FROM alerts WHERE id=:S0"), {7});
    const QStringList logged = log.startingWith(QStringLiteral("SQL Query"));
    QCOMPARE(logged.size(), 2);
    QVERIFY(logged[0].endsWith(QStringLiteral("SELECT id FROM alerts WHERE name=loud")));
    QVERIFY(logged[1].endsWith(QStringLiteral("DELETE FROM alerts WHERE id=7")));
}

// Failures are written to the log even with statement logging off, and the helpers return
// normally. One statement breaks a rule of the table and the other names a table that doesn't
// exist.
void TestSql::failureIsLoggedAndNotRaised()
{
    test::LogCapture log;
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("")});
    sqlSelect(query, QStringLiteral("SELECT nothing FROM nowhere WHERE a=:S0"), {QStringLiteral("b")});

    const QStringList messages = log.messages();
    // The two prefixes differ after "SQL ", so neither search picks up the lines of the other. Two
    // failures therefore give two lines of each kind.
    QCOMPARE(log.startingWith(QStringLiteral("SQL Query ERROR")).size(), 2);
    QCOMPARE(log.startingWith(QStringLiteral("SQL ERROR")).size(), 2);
    const qsizetype first = messages.indexOf(log.startingWith(QStringLiteral("SQL Query ERROR")).first());
    // The refused value was an empty string, so nothing stands between the parentheses.
    QVERIFY(messages[first].endsWith(QStringLiteral("INSERT into alerts (name) VALUES ()")));
    // The reason must come directly after its statement. Using value() gives an empty string past
    // the end of the list, so a missing line fails the check instead of reading out of range.
    QVERIFY(messages.value(first + 1).startsWith(QStringLiteral("SQL ERROR")));
    QVERIFY(log.startingWith(QStringLiteral("SQL Query ERROR"))
                .last()
                .endsWith(QStringLiteral("SELECT nothing FROM nowhere WHERE a=b")));
}

void TestSql::notADatabaseFailsToOpen()
{
    // The template database goes first, so that isOpen() below speaks only of the junk file.
    m_db.reset();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DB.mdb"));
    // The text is 23 bytes long and repeated 200 times, giving 4600 bytes. That is well beyond the
    // 100-byte SQLite header, so the file is refused for its content and not for being too short.
    const QByteArray junk = QByteArray("Not a database at all. ").repeated(200);
    {
        // The inner block closes the file, which writes out buffered data before the database code
        // opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    QString error;
    QVERIFY(!database::open(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!database::isOpen());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A failed open must leave the user's file byte for byte as it was.
    QCOMPARE(file.readAll(), junk);
}

void TestSql::statementsWithoutConnectionFindNoRows()
{
    addAlert(QStringLiteral("kept"));
    // Closes the connection while m_db lives on, so the path stays available for opening the same
    // file again below.
    database::close();
    test::LogCapture log;
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts"));
    QCOMPARE(query.rowCount(), 0);
    QVERIFY(query.eof());
    QCOMPARE(log.startingWith(QStringLiteral("SQL ERROR")).size(), 1);

    QVERIFY(database::open(m_db->path()));
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts"));
    // The row added before the close is still there, and the query object that failed without a
    // connection works again.
    QCOMPARE(query.rowCount(), 1);
}

// Four threads write 150 rows each, 600 in total. In each thread 50 rows go in through a
// transaction and 100 as single statements, so both ways of writing compete for the file.
void TestSql::concurrentWritersLoseNothing()
{
    constexpr int kThreads = 4;
    constexpr int kRows = 150;
    test::LogCapture log;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes before the
        // threads start. It also becomes the parent of the rows, which keeps one thread's rows
        // apart from another's. Every thread has its own SqlQuery.
        threads.emplace_back(QThread::create([t] {
            SqlQuery query;
            for (int i = 0; i < kRows; ++i) {
                if (i % 3 == 0) {
                    // Read, then write, in one transaction: a plain BEGIN would
                    // fail here with "database is locked" under contention.
                    SqlTransaction transaction;
                    sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM auctions WHERE parent=:S0"), {t});
                    sqlExec(query, QStringLiteral("INSERT into auctions (parent, ebayid, status) VALUES (:S0,:S1,:S2)"),
                            {t, QString::number(i), QStringLiteral("new")});
                    transaction.commit();
                } else {
                    sqlExec(query, QStringLiteral("INSERT into auctions (parent, ebayid, status) VALUES (:S0,:S1,:S2)"),
                            {t, QString::number(i), QStringLiteral("new")});
                }
            }
        }));
    }
    for (auto& thread : threads)
        thread->start();
    // The counts below are valid only after the writers have finished. The limit of one minute
    // turns a deadlock into a failed test rather than a hang.
    for (auto& thread : threads)
        QVERIFY(thread->wait(60000));

    // The writers don't check results themselves; a refused statement would leave a line here.
    // Comparing with an empty list prints the messages when it fails.
    QCOMPARE(log.startingWith(QStringLiteral("SQL ERROR")), QStringList());
    QCOMPARE(countOf(QStringLiteral("auctions")), kThreads * kRows);
    SqlQuery query;
    // The total alone could hide one row written twice and another lost. Counting distinct ebayid
    // values for thread 2 must give all 150.
    sqlSelect(query, QStringLiteral("SELECT count(DISTINCT ebayid) AS n FROM auctions WHERE parent=:S0"), {2});
    QCOMPARE(query.integer(QStringLiteral("n")), kRows);
}

void TestSql::transactionRollsBackUnlessCommitted()
{
    SqlQuery query;
    {
        SqlTransaction transaction;
        QVERIFY(transaction.active());
        // The block ends without commit(), so the destructor has to undo this insert. The count is
        // taken after the block for that reason.
        sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("dropped")});
    }
    QCOMPARE(countOf(QStringLiteral("alerts")), 0);
    {
        SqlTransaction transaction;
        sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("kept")});
        // A refused statement is skipped; the others still commit.
        sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QString(101, QLatin1Char('x'))});
        sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("also kept")});
        QVERIFY(transaction.commit());
    }
    // Two of the three inserts remain: "kept" and "also kept".
    QCOMPARE(countOf(QStringLiteral("alerts")), 2);
}

void TestSql::writeAheadLogShrinksBackToItsLimit()
{
    const QString wal = m_db->path() + QStringLiteral("-wal");
    // One transaction far larger than the limit: the log grows past it.
    {
        SqlTransaction transaction;
        SqlQuery query;
        // 6000 rows of 2000 characters make about 12 million characters. They go in as one
        // transaction because the log can't start over while that transaction is still writing to
        // it.
        const QString title(2000, QLatin1Char('t'));
        for (int i = 0; i < 6000; ++i)
            sqlExec(query, QStringLiteral("INSERT into auctions (parent, auctiontitle, status) VALUES (:S0, :S1, :S2)"),
                    {qint32(1), title, QStringLiteral("new")});
        QVERIFY(transaction.commit());
    }
    // Proves the starting point: unless the log really grew beyond twice the limit, the later
    // check would pass without showing any shrinking.
    QVERIFY2(QFileInfo(wal).size() > 2 * kWalSizeLimitBytes, qPrintable(QString::number(QFileInfo(wal).size())));

    // Once the log has been copied into the database it starts over, cut back.
    for (int i = 0; i < 3; ++i)
        addAlert(QStringLiteral("small %1").arg(i));
    // A new QFileInfo is built for each reading because an existing one may return a cached size.
    QVERIFY2(QFileInfo(wal).size() <= kWalSizeLimitBytes, qPrintable(QString::number(QFileInfo(wal).size())));
    // Cutting back the log must not cost any rows that were committed through it.
    QCOMPARE(countOf(QStringLiteral("auctions")), 6000);
}

// A database made before the template carried an index gets it when it is
// opened, and the statement it serves uses it.
void TestSql::olderDatabaseGetsItsIndexesOnOpen_data()
{
    // The index name is used three times: to drop the index, to look it up and to find it in the
    // query plan. The statements carry their values as literals so they can be run without a value
    // list.
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("statement");
    QTest::newRow("alert name") << "alerts_name"
                                << "SELECT id FROM alerts WHERE name='lamps'";
    QTest::newRow("item of an alert") << "auctions_parent_ebayid"
                                      << "SELECT id FROM auctions WHERE parent=1 AND ebayid='1234'";
}

void TestSql::olderDatabaseGetsItsIndexesOnOpen()
{
    QFETCH(QString, index);
    QFETCH(QString, statement);
    SqlQuery query;
    // Dropping the index turns the new file into one that lacks it. The close and open that follow
    // are essential, since opening is the step that has to put it back.
    QVERIFY(sqlExec(query, QStringLiteral("DROP INDEX ") + index));
    database::close();

    QVERIFY(database::open(m_db->path()));
    sqlSelect(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name=:S0"), {index});
    QCOMPARE(query.rowCount(), 1);
    // SQLite only describes how it would run the statement, and the detail column names any index
    // it would use. This goes further than the lookup above: an index can exist and still not
    // serve the query.
    sqlSelect(query, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    QStringList plan;
    for (; !query.eof(); query.next())
        plan << query.text(QStringLiteral("detail"));
    QVERIFY2(plan.join(QLatin1Char(' ')).contains(index), qPrintable(plan.join(QLatin1Char(' '))));
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it.
QUORVEL_TEST_MAIN(TestSql)
#include "tst_sql.moc"

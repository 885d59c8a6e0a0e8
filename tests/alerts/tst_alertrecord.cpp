/*
 * Checks how an alert's stored values become an AlertRecord and what the codes in it mean. The
 * first tests call plain functions: the interval rule, the match of a stored site to a list entry,
 * and the lists of texts. The later ones write rows into a fresh TemplateDatabase by SQL and read
 * them back through loadAlert() or alertFromRow(). They close the database before checking the
 * record, so the record must hold its own values.
 */
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertRecord.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QTest>

using namespace quorvel;

class TestAlertRecord : public QObject
{
    Q_OBJECT

private slots:
    void intervalRule_data();
    void intervalRule();
    void siteEntryFor_data();
    void siteEntryFor();
    void codeTexts();
    void newAlertReadsBackDefaults();
    void savedAlertReadsBack();
    void missingAlertIsNone();
};

// Codes 0 to 4 stand for 5, 15, 30, 45 and 60 minutes, given in milliseconds. Automatic mode
// switched off, or a code outside that range, gives 0, which means no automatic check.
void TestAlertRecord::intervalRule_data()
{
    QTest::addColumn<bool>("automaticMode");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("interval");
    QTest::newRow("yes, 0") << true << 0 << qint64(300000);
    QTest::newRow("yes, 1") << true << 1 << qint64(900000);
    QTest::newRow("yes, 2") << true << 2 << qint64(1800000);
    QTest::newRow("yes, 3") << true << 3 << qint64(2700000);
    QTest::newRow("yes, 4") << true << 4 << qint64(3600000);
    QTest::newRow("no, 4") << false << 4 << qint64(0);
    QTest::newRow("no, 0") << false << 0 << qint64(0);
    QTest::newRow("yes, 5") << true << 5 << qint64(0);
    QTest::newRow("yes, 7") << true << 7 << qint64(0);
    QTest::newRow("yes, -1") << true << -1 << qint64(0);
}

void TestAlertRecord::intervalRule()
{
    QFETCH(bool, automaticMode);
    QFETCH(int, code);
    QFETCH(qint64, interval);
    QCOMPARE(intervalOf(automaticMode, code), interval);
}

void TestAlertRecord::siteEntryFor_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exact") << "Canada"
                           << "Canada";
    // Case is ignored in the match, but the result is the list's own spelling, not the stored one.
    QTest::newRow("other case") << "united kingdom"
                                << "United Kingdom";
    QTest::newRow("capitals") << "EBAY MOTORS"
                              << "eBay Motors";
    QTest::newRow("empty") << ""
                           << "United States";
    QTest::newRow("unknown") << "Germany"
                             << "United States";
    // The text is not trimmed: one trailing blank is enough to miss the entry and fall back to the
    // default.
    QTest::newRow("trailing blank") << "Canada "
                                    << "United States";
}

void TestAlertRecord::siteEntryFor()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The qualifier is needed because the test method of the same name hides the function.
    QCOMPARE(quorvel::siteEntryFor(stored), shown);
}

void TestAlertRecord::codeTexts()
{
    QCOMPARE(searchTypeTexts(), QStringList({QStringLiteral("All Auctions"), QStringLiteral("Buy It Now")}));
    QCOMPARE(timeWindowTexts().size(), 7);
    QCOMPARE(timeWindowTexts().first(), QStringLiteral("5 minutes"));
    QCOMPARE(timeWindowTexts().last(), QStringLiteral("Anytime"));
    // Five texts for the interval codes 0 to 4; the last, 1 Hour, belongs to code 4, which
    // intervalRule() expects to give 3600000.
    QCOMPARE(intervalTexts().size(), 5);
    QCOMPARE(intervalTexts().last(), QStringLiteral("1 Hour"));
    QCOMPARE(siteNames().size(), 12);
    // The default site is the last of the twelve entries, so its index is 11 and not 0.
    QCOMPARE(siteNames().indexOf(kDefaultSite), 11);
}

void TestAlertRecord::newAlertReadsBackDefaults()
{
    const test::TemplateDatabase db;
    QVERIFY(db.isOpen());
    SqlQuery query;
    // Only the name is given, so everything else read back comes from the defaults of the table or
    // the record.
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("Lamps")});
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {QStringLiteral("Lamps")});
    const auto alert = loadAlert(query.integer(QStringLiteral("id")));
    // Closed ahead of the checks because a failing QVERIFY returns from the method at once and
    // would skip it.
    database::close();

    QVERIFY(alert.has_value());
    QVERIFY(alert->id > 0);
    QCOMPARE(alert->name, QStringLiteral("Lamps"));
    QVERIFY(alert->keywords.isEmpty());
    QCOMPARE(alert->searchType, qint32(kAllAuctions));
    QCOMPARE(alert->timeWindow, 0);
    QVERIFY(alert->categoryId.isEmpty());
    QVERIFY(!alert->useCategory);
    QVERIFY(!alert->automaticMode);
    QCOMPARE(alert->intervalCode, 0);
    QVERIFY(!alert->searchDescriptions && !alert->includeMisspellings && !alert->paypalOnly && !alert->playSound);
    QVERIFY(alert->minPrice.isEmpty() && alert->maxPrice.isEmpty());
    QVERIFY(alert->site.isEmpty());
    // The record keeps the empty site as stored; the default appears only when the entry to show
    // is looked up.
    QCOMPARE(quorvel::siteEntryFor(alert->site), QStringLiteral("United States"));
}

void TestAlertRecord::savedAlertReadsBack()
{
    const test::TemplateDatabase db;
    QVERIFY(db.isOpen());
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("Clocks")});
    // Values bind by position, the first to :S0 and the last to :S11. Eautomatic feeds
    // automaticMode, while automatic feeds intervalCode. The row was inserted as Clocks but is
    // addressed as clocks, so the update finds it only if names compare without regard to case.
    sqlExec(query,
            QStringLiteral("UPDATE alerts SET keywords=:S0, searchtype=:S1, startedwithin=:S2, category=:S3, "
                           "usecategory=:S4, Eautomatic=:S5, automatic=:S6, misspellings=:S7, minPrice=:S8, "
                           "country=:S9, audio=:S10 WHERE name=:S11"),
            {QStringLiteral("brass clock"), 1, 6, QStringLiteral("1234"), true, true, 4, true,
             QStringLiteral("1,50 abc"), QStringLiteral("france"), true, QStringLiteral("clocks")});
    // There is no WHERE, so this reads the right row only while the template database brings no
    // alerts of its own.
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts"));
    const AlertRecord alert = alertFromRow(query);
    database::close();

    QCOMPARE(alert.keywords, QStringLiteral("brass clock"));
    QCOMPARE(alert.searchType, qint32(kBuyItNow));
    QCOMPARE(alert.timeWindow, 6);
    QCOMPARE(alert.categoryId, QStringLiteral("1234"));
    QVERIFY(alert.useCategory && alert.automaticMode && alert.includeMisspellings && alert.playSound);
    QVERIFY(!alert.searchDescriptions && !alert.paypalOnly);
    QCOMPARE(intervalOf(alert.automaticMode, alert.intervalCode), qint64(3600000));
    // Prices are kept as typed text: neither the comma nor the letters are parsed or dropped.
    QCOMPARE(alert.minPrice, QStringLiteral("1,50 abc"));
    QCOMPARE(quorvel::siteEntryFor(alert.site), QStringLiteral("France"));
}

void TestAlertRecord::missingAlertIsNone()
{
    const test::TemplateDatabase db;
    QVERIFY(db.isOpen());
    QVERIFY(!loadAlert(42).has_value());
    database::close();
    // With the database closed, a load also gives no value.
    QVERIFY(!loadAlert(1).has_value());
}

QUORVEL_TEST_MAIN(TestAlertRecord)
#include "tst_alertrecord.moc"

#include "TempHome.h"
#include "notices/QuietHours.h"
#include "notices/QuietSummary.h"

#include <QTest>

using namespace quorvel;

class QuietHoursTest : public QObject
{
    Q_OBJECT
private slots:
    void insidePeriod_data();
    void insidePeriod();
    void summaryTellsEveryAlertOnce();
    void summaryCountsPastTheNamedAlerts();
};

void QuietHoursTest::insidePeriod_data()
{
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("to");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("inside");

    const QTime ten(22, 0), seven(7, 0);
    QTest::newRow("over midnight, late evening") << ten << seven << QTime(23, 30) << true;
    QTest::newRow("over midnight, at its start") << ten << seven << ten << true;
    QTest::newRow("over midnight, just before its start") << ten << seven << QTime(21, 59, 59) << false;
    QTest::newRow("over midnight, at midnight") << ten << seven << QTime(0, 0) << true;
    QTest::newRow("over midnight, early morning") << ten << seven << QTime(6, 59, 59) << true;
    QTest::newRow("over midnight, at its end") << ten << seven << seven << false;
    QTest::newRow("over midnight, midday") << ten << seven << QTime(12, 0) << false;
    QTest::newRow("same day, inside") << QTime(13, 0) << QTime(14, 30) << QTime(14, 0) << true;
    QTest::newRow("same day, before") << QTime(13, 0) << QTime(14, 30) << QTime(12, 59) << false;
    QTest::newRow("same day, at its end") << QTime(13, 0) << QTime(14, 30) << QTime(14, 30) << false;
    QTest::newRow("same day, late evening") << QTime(13, 0) << QTime(14, 30) << QTime(23, 0) << false;
    QTest::newRow("up to midnight") << QTime(20, 0) << QTime(0, 0) << QTime(23, 59, 59) << true;
    QTest::newRow("up to midnight, after it") << QTime(20, 0) << QTime(0, 0) << QTime(0, 0, 1) << false;
    QTest::newRow("from midnight") << QTime(0, 0) << QTime(6, 0) << QTime(0, 0) << true;
    QTest::newRow("start equals end: empty") << ten << ten << ten << false;
    QTest::newRow("invalid time") << QTime() << seven << QTime(3, 0) << false;
}

void QuietHoursTest::insidePeriod()
{
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    QFETCH(QTime, at);
    QFETCH(bool, inside);
    QCOMPARE(insideQuietPeriod(from, to, at), inside);
}

void QuietHoursTest::summaryTellsEveryAlertOnce()
{
    QuietSummary summary;
    QVERIFY(summary.isEmpty());
    summary.addNewItems(NewItems{QStringLiteral("Lamps"), 4, 2, {}});
    summary.addNewItems(NewItems{QStringLiteral("Cables <&>"), 9, 1, {}});
    summary.addNewItems(NewItems{QStringLiteral("Lamps"), 4, 3, {}});
    summary.addPriceDrop(PriceDrop{});
    summary.addOther();
    QVERIFY(!summary.isEmpty());

    const QString notice = summary.notice();
    QVERIFY2(notice.contains(QStringLiteral("5 new: <ahref=\"4\">Lamps</a>")), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("1 new: <ahref=\"9\">Cables &lt;&amp;&gt;</a>")), qPrintable(notice));
    QCOMPARE(notice.count(QStringLiteral("Lamps")), 1);
    QVERIFY(notice.contains(QStringLiteral("1 price drop(s)")));
    QVERIFY(notice.contains(QStringLiteral("1 other notice(s)")));
    summary.clear();
    QVERIFY(summary.isEmpty());
}

void QuietHoursTest::summaryCountsPastTheNamedAlerts()
{
    QuietSummary summary;
    for (qint32 id = 1; id <= 6; ++id)
        summary.addNewItems(NewItems{QStringLiteral("Alert %1").arg(id), id, id, {}});
    const QString notice = summary.notice();
    QVERIFY(notice.contains(QStringLiteral("Alert 4")));
    QVERIFY(!notice.contains(QStringLiteral("Alert 5")));
    // Alerts 5 and 6 brought 11 items.
    QVERIFY2(notice.contains(QStringLiteral("11 new in 2 more alert(s)")), qPrintable(notice));
}

QUORVEL_TEST_MAIN(QuietHoursTest)
#include "tst_quiet_hours.moc"

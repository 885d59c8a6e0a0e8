/*
 * Checks which moments lie inside a daily quiet period, and the one notice that sums up several
 * alerts. The period cases are table rows: insidePeriod_data() fills them and Qt Test runs
 * insidePeriod() once for each row. The summary cases add their alerts to a QuietSummary first and
 * then look for pieces of text in its notice().
 */
#include "TempHome.h"
#include "notices/QuietHours.h"
#include "notices/QuietSummary.h"

#include <QTest>
#include <QTimeZone>

using namespace quorvel;

namespace {

// An ordinary day at that time of day.
QDateTime day(QTime time)
{
    // The date is fixed and in UTC, where no clock change can shift the result, so these rows
    // differ only by time of day.
    return QDateTime(QDate(2030, 3, 4), time, Qt::UTC);
}

} // namespace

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
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("inside");

    // The name ten stands for ten in the evening, 22:00. As 22:00 is later than 07:00, this period
    // runs over midnight.
    const QTime ten(22, 0), seven(7, 0);
    QTest::newRow("over midnight, late evening") << ten << seven << day(QTime(23, 30)) << true;
    // The start belongs to the period and the end does not: 22:00:00 is inside, 06:59:59 is the
    // last full second inside, and 07:00:00 is outside.
    QTest::newRow("over midnight, at its start") << ten << seven << day(ten) << true;
    QTest::newRow("over midnight, just before its start") << ten << seven << day(QTime(21, 59, 59)) << false;
    QTest::newRow("over midnight, at midnight") << ten << seven << day(QTime(0, 0)) << true;
    QTest::newRow("over midnight, early morning") << ten << seven << day(QTime(6, 59, 59)) << true;
    QTest::newRow("over midnight, at its end") << ten << seven << day(seven) << false;
    QTest::newRow("over midnight, midday") << ten << seven << day(QTime(12, 0)) << false;
    QTest::newRow("same day, inside") << QTime(13, 0) << QTime(14, 30) << day(QTime(14, 0)) << true;
    QTest::newRow("same day, before") << QTime(13, 0) << QTime(14, 30) << day(QTime(12, 59)) << false;
    QTest::newRow("same day, at its end") << QTime(13, 0) << QTime(14, 30) << day(QTime(14, 30)) << false;
    QTest::newRow("same day, late evening") << QTime(13, 0) << QTime(14, 30) << day(QTime(23, 0)) << false;
    // An end of 00:00 means the end of the day. Read as a plain number it would lie before the
    // start, yet 23:59:59 must be inside and 00:00:01 outside.
    QTest::newRow("up to midnight") << QTime(20, 0) << QTime(0, 0) << day(QTime(23, 59, 59)) << true;
    QTest::newRow("up to midnight, after it") << QTime(20, 0) << QTime(0, 0) << day(QTime(0, 0, 1)) << false;
    QTest::newRow("from midnight") << QTime(0, 0) << QTime(6, 0) << day(QTime(0, 0)) << true;
    // Equal times make a period of no length, not one of 24 hours, so even the shared moment is
    // outside.
    QTest::newRow("start equals end: empty") << ten << ten << day(ten) << false;
    // Without a valid start there is no period, though 03:00 does lie before the valid end of
    // 07:00.
    QTest::newRow("invalid time") << QTime() << seven << day(QTime(3, 0)) << false;

    // 27 October 2030, Berlin: at 03:00 summer time the clocks go back to
    // 02:00, so the hour from 02:00 comes twice (00:00 to 02:00 UTC). A
    // period to 02:30 ends the first time the clock reads 02:30.
    const QTime halfPastTwo(2, 30);
    // Minutes after midnight UTC, on Berlin's clock.
    const auto berlin = [](int minutes) {
        // Counting from UTC keeps the two passes of the repeated hour apart: 10 gives 00:10 UTC,
        // the first 02:10 (UTC+2), and 70 gives 01:10 UTC, the second 02:10 (UTC+1).
        return QDateTime(QDate(2030, 10, 27), QTime(0, 0), Qt::UTC)
            .addSecs(minutes * 60)
            .toTimeZone(QTimeZone("Europe/Berlin"));
    };
    QTest::newRow("clocks back: 01:00 summer time") << ten << halfPastTwo << berlin(-60) << true;
    QTest::newRow("clocks back: the first 02:10") << ten << halfPastTwo << berlin(10) << true;
    QTest::newRow("clocks back: the first 02:30") << ten << halfPastTwo << berlin(30) << false;
    // A comparison of clock readings alone fails here: 02:10 is before 02:30, but the period
    // already ended 40 minutes earlier, at 00:30 UTC.
    QTest::newRow("clocks back: the second 02:10") << ten << halfPastTwo << berlin(70) << false;
    QTest::newRow("clocks back: the second 02:30") << ten << halfPastTwo << berlin(90) << false;
    // 21:30 UTC is 22:30 in Berlin by now, so the next night's period has begun as usual.
    QTest::newRow("clocks back: the next evening") << ten << halfPastTwo << berlin(21 * 60 + 30) << true;
}

void QuietHoursTest::insidePeriod()
{
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    QFETCH(QDateTime, at);
    QFETCH(bool, inside);
    QCOMPARE(insideQuietPeriod(from, to, at), inside);
}

void QuietHoursTest::summaryTellsEveryAlertOnce()
{
    QuietSummary summary;
    QVERIFY(summary.isEmpty());
    summary.addNewItems(NewItems{QStringLiteral("Lamps"), 4, 2, {}});
    summary.addNewItems(NewItems{QStringLiteral("Cables <&>"), 9, 1, {}});
    // The same id as the first alert, 4, so the counts are added up: 2 + 3 gives the "5 new"
    // looked for below.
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
    // Each alert brings as many items as its id, so the sum of the rest shows which alerts were
    // left unnamed. The first four are named in the notice; later ones are only counted.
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

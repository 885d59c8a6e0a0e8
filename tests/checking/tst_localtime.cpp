/*
 * Tests how service times are read and turned into the local texts that are stored and shown. A
 * service time is never converted through time zones: its distance from the answer's Timestamp is
 * added to or taken from the local clock. The tables follow that path, from reading the service's
 * text, through the shift, to the local text and back again. Functions that can fail return an
 * optional, and the tables mark an expected failure with an invalid date or an empty text.
 */
#include "TempHome.h"
#include "checking/LocalTime.h"

#include <QtTest>

using namespace quorvel;

// Needed for the direction column in the table of toLocalTime.
Q_DECLARE_METATYPE(quorvel::TimeDirection)

class TestLocalTime : public QObject
{
    Q_OBJECT

private slots:
    void parseServiceTime_data();
    void parseServiceTime();
    void toLocalTime_data();
    void toLocalTime();
    void localTextReadsBack_data();
    void localTextReadsBack();
};

// The reader goes by position: it needs at least 22 characters and takes the digits at fixed
// places, whatever stands between them. Numbers that form no real date or hour fail as well.
void TestLocalTime::parseServiceTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: a failure

    const QDate day(2009, 1, 31);
    QTest::newRow("service form") << "2009-01-31T18:45:10.000Z" << QDateTime(day, QTime(18, 45, 10), Qt::UTC);
    // Only the first two digits after the point are read, and as a plain number: .987 becomes 98
    // milliseconds.
    QTest::newRow("two fraction digits are milliseconds")
        << "2009-01-31T18:45:10.987Z" << QDateTime(day, QTime(18, 45, 10, 98), Qt::UTC);
    QTest::newRow("separators are not looked at")
        << "2009x01x31 18x45x10x00" << QDateTime(day, QTime(18, 45, 10), Qt::UTC);
    QTest::newRow("too short") << "2009-01-31T18:45:10.0" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("letter among the digits") << "2009-0a-31T18:45:10.000Z" << QDateTime();
    QTest::newRow("no such month") << "2009-13-31T18:45:10.000Z" << QDateTime();
    QTest::newRow("no such hour") << "2009-01-31T25:45:10.000Z" << QDateTime();
}

void TestLocalTime::parseServiceTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // The full name is needed: inside the class, the test slot of the same name hides the
    // function.
    const auto parsed = quorvel::parseServiceTime(text);
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

// The direction alone decides the sign; the distance is taken without one. An end 4 minutes before
// the Timestamp, going forwards, still gives 12:04:00.
void TestLocalTime::toLocalTime_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<TimeDirection>("direction");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected"); // empty: a failure

    const QDateTime noon(QDate(2020, 6, 15), QTime(12, 0));
    const QString stamp = QStringLiteral("2009-01-31T18:45:10.000Z");
    QTest::newRow("end 4 minutes ahead") << "2009-01-31T18:49:10.000Z" << stamp << TimeDirection::Forwards << noon
                                         << "15/06/2020 12:04:00";
    QTest::newRow("end 4 minutes past still lies ahead")
        << "2009-01-31T18:41:10.000Z" << stamp << TimeDirection::Forwards << noon << "15/06/2020 12:04:00";
    QTest::newRow("start 10 minutes back")
        << "2009-01-31T18:35:10.000Z" << stamp << TimeDirection::Backwards << noon << "15/06/2020 11:50:00";
    QTest::newRow("fractions of a second dropped")
        << "2009-01-31T18:45:12.990Z" << stamp << TimeDirection::Forwards << noon << "15/06/2020 12:00:02";
    QTest::newRow("across days") << "2009-02-02T18:45:10.000Z" << stamp << TimeDirection::Backwards << noon
                                 << "13/06/2020 12:00:00";
    // 23:58 plus 2 minutes is exactly midnight of the next day, and the text then leaves out the
    // time.
    QTest::newRow("midnight shows the date alone") << "2009-01-31T18:47:10.000Z" << stamp << TimeDirection::Forwards
                                                   << QDateTime(QDate(2020, 6, 15), QTime(23, 58)) << "16/06/2020";
    QTest::newRow("empty Timestamp fails") << "2009-01-31T18:47:10.000Z"
                                           << "" << TimeDirection::Forwards << noon << "";
    QTest::newRow("malformed item time fails") << "31/01/2009" << stamp << TimeDirection::Backwards << noon << "";
}

void TestLocalTime::toLocalTime()
{
    QFETCH(QString, item);
    QFETCH(QString, timestamp);
    QFETCH(TimeDirection, direction);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    const auto local = quorvel::toLocalTime(item, timestamp, direction, now);
    // A failure is turned into an empty text, so one comparison serves both kinds of row.
    QCOMPARE(local.value_or(QString()), expected);
}

// The midnight row matters most: its text has no time, and reading it must give 00:00 back.
void TestLocalTime::localTextReadsBack_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QString>("text");
    QTest::newRow("time of day") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)) << "04/03/2021 05:06:07";
    QTest::newRow("midnight") << QDateTime(QDate(2021, 12, 31), QTime(0, 0)) << "31/12/2021";
}

void TestLocalTime::localTextReadsBack()
{
    QFETCH(QDateTime, local);
    QFETCH(QString, text);
    QCOMPARE(formatLocalTime(local), text);
    QCOMPARE(parseLocalTime(text).value_or(QDateTime()), local);
    // The whole text has to match; one character too many makes it unreadable.
    QVERIFY(!parseLocalTime(text + QStringLiteral("x")));
}

QUORVEL_TEST_MAIN(TestLocalTime)
#include "tst_localtime.moc"

/*
 * Checks the timing of automatic checks as plain arithmetic: the current time is passed in as a
 * number, so no row waits for a clock. An alert's status, last check and interval go in as text,
 * and updateSchedule() answers with a step: set a new status, start a check, leave the row alone
 * or fail. The countdown texts it sets are checked on their own first. The last tests cover how
 * first checks are spread over an interval and how such a delay is turned back into a last check
 * that updateSchedule() understands.
 */
#include "TempHome.h"
#include "alerts/Scheduler.h"

#include <QTest>

using namespace quorvel;

// Needed for the "kind" column, which holds the enum as a test value.
Q_DECLARE_METATYPE(quorvel::ScheduleStep::Kind)

class TestScheduler : public QObject
{
    Q_OBJECT
private slots:
    void countdown_data();
    void countdown();
    void step_data();
    void step();
    void automaticKeywords();
    void spreadFirstChecks_data();
    void spreadFirstChecks();
    void lastCheckMakesTheRowDueInTime();
};

// The rows fit a second of 999 ms and a minute of 59940 ms, both wrapping at 60. For 299200 ms
// that gives 299200 / 59940 = 4 minutes and 299200 / 999 = 299, which is 59 after the wrap.
void TestScheduler::countdown_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 minutes right after a check") << qint64(300000) << "5 min(s) and 0 seconds";
    QTest::newRow("800 ms into 5 minutes") << qint64(299200) << "4 min(s) and 59 seconds";
    // 3600000 / 59940 = 60 wraps to 0 minutes, and 3600000 / 999 = 3603 leaves 3 seconds. An
    // hour's interval therefore starts with this text.
    QTest::newRow("an hour wraps to 0 minutes") << qint64(3600000) << "0 min(s) and 3 seconds";
    QTest::newRow("just under 60 x 59940") << qint64(60 * 59940 - 1) << "59 min(s) and 59 seconds";
    QTest::newRow("under a second") << qint64(998) << "0 min(s) and 0 seconds";
    QTest::newRow("one divisor of seconds") << qint64(999) << "0 min(s) and 1 seconds";
}

void TestScheduler::countdown()
{
    QFETCH(qint64, remaining);
    QFETCH(QString, text);
    QCOMPARE(countdownText(remaining), text);
}

// A row is due at last check plus interval. The first three columns are text so that empty and
// unreadable values can be tried as well.
void TestScheduler::step_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("lastCheck");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<ScheduleStep::Kind>("kind");
    QTest::addColumn<QString>("newStatus");
    using S = ScheduleStep;
    // The expected status for steps that set none; a null string compares equal to an empty one.
    const QString none;
    QTest::newRow("idle, automatic off") << "Idle"
                                         << "1000"
                                         << "0" << qint64(999999) << S::SetStatus << "Idle";
    // A countdown left over from an earlier interval gives way to "Idle" once the interval is 0.
    QTest::newRow("countdown, automatic switched off") << "2 min(s) and 3 seconds"
                                                       << "1000"
                                                       << "0" << qint64(2000) << S::SetStatus << "Idle";
    // 1000 + 300000 - 1800 leaves 299200 ms, hence 4 minutes and 59 seconds.
    QTest::newRow("first pass after load") << "Idle"
                                           << "1000"
                                           << "300000" << qint64(1800) << S::SetStatus << "4 min(s) and 59 seconds";
    QTest::newRow("right after a check") << "Idle"
                                         << "5000"
                                         << "300000" << qint64(5000) << S::SetStatus << "5 min(s) and 0 seconds";
    // Together with the next row this pins the limit: 1 ms left still counts down, while 0 ms left
    // starts the check.
    QTest::newRow("one ms before due") << "1 min(s) and 0 seconds"
                                       << "1000"
                                       << "300000" << qint64(300999) << S::SetStatus << "0 min(s) and 0 seconds";
    QTest::newRow("due exactly") << "0 min(s) and 0 seconds"
                                 << "1000"
                                 << "300000" << qint64(301000) << S::StartCheck << none;
    QTest::newRow("long overdue") << "Idle"
                                  << "0"
                                  << "3600000" << qint64(9000000000) << S::StartCheck << none;
    // 5000000000 does not fit into 32 bits, so a narrower type anywhere in the sum would break
    // this row.
    QTest::newRow("ticks beyond 32 bits")
        << "Idle"
        << "5000000000"
        << "900000" << qint64(5000000000) << S::SetStatus << "15 min(s) and 0 seconds";
    // Long overdue, since it was due at 301000, yet left alone: a second check must not start
    // while one runs.
    QTest::newRow("check running") << "Fetching data"
                                   << "1000"
                                   << "300000" << qint64(999999) << S::LeaveAlone << none;
    QTest::newRow("idle in other case is not idle") << "idle"
                                                    << "1000"
                                                    << "0" << qint64(2000) << S::LeaveAlone << none;
    // An empty interval with an empty status is left alone, whereas the next row, "Idle" with an
    // empty interval, is treated as automatic checks switched off.
    QTest::newRow("added, not checked yet") << ""
                                            << "0"
                                            << "" << qint64(999999) << S::LeaveAlone << none;
    QTest::newRow("checked before its first save") << "Idle"
                                                   << "5000"
                                                   << "" << qint64(6000) << S::SetStatus << "Idle";
    // Text that is no number must give Fail and not pass for 0, which would make the row overdue
    // at once.
    QTest::newRow("unreadable last check") << "Idle"
                                           << "soon"
                                           << "300000" << qint64(2000) << S::Fail << none;
    QTest::newRow("unreadable interval") << "Idle"
                                         << "1000"
                                         << "5 min" << qint64(2000) << S::Fail << none;
}

void TestScheduler::step()
{
    QFETCH(QString, status);
    QFETCH(QString, lastCheck);
    QFETCH(QString, interval);
    QFETCH(qint64, now);
    QFETCH(ScheduleStep::Kind, kind);
    QFETCH(QString, newStatus);
    const ScheduleStep result = updateSchedule({status, lastCheck, interval}, now);
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.status, newStatus);
}

// Each blank becomes its own %20; the two blanks in the sample are not merged into one.
void TestScheduler::automaticKeywords()
{
    QCOMPARE(keywordsForAutomaticCheck(QStringLiteral("brass lamp  shade")), QStringLiteral("brass%20lamp%20%20shade"));
    QCOMPARE(keywordsForAutomaticCheck(QStringLiteral("lamp")), QStringLiteral("lamp"));
}

using Milliseconds = QList<qint64>;

// Alerts with the same interval share it evenly: number k of n is due after interval * k / n.
// Three alerts at 300000 ms give 100000, 200000 and 300000, so the last one waits the full time.
// An interval of 0 stays 0 and is not counted, and results keep the order of the input.
void TestScheduler::spreadFirstChecks_data()
{
    QTest::addColumn<Milliseconds>("intervals");
    QTest::addColumn<Milliseconds>("dueIn");
    constexpr qint64 kFive = 300000;
    constexpr qint64 kHour = 3600000;
    QTest::newRow("one alert: a whole interval, as always") << Milliseconds{kFive} << Milliseconds{kFive};
    QTest::newRow("three share 5 minutes") << Milliseconds{kFive, kFive, kFive} << Milliseconds{100000, 200000, kFive};
    QTest::newRow("manual alerts take no share")
        << Milliseconds{0, kFive, 0, kFive} << Milliseconds{0, 150000, 0, kFive};
    QTest::newRow("each interval is shared on its own")
        << Milliseconds{kHour, kFive, kHour, kFive} << Milliseconds{1800000, 150000, kHour, kFive};
    QTest::newRow("none") << Milliseconds{} << Milliseconds{};
}

void TestScheduler::spreadFirstChecks()
{
    QFETCH(Milliseconds, intervals);
    QFETCH(Milliseconds, dueIn);
    // The qualified name is needed: inside this class the bare name would find the test method
    // itself.
    QCOMPARE(quorvel::spreadFirstChecks(intervals), dueIn);
}

// To be due at 5000 + 100000 = 105000 with an interval of 300000, the last check must lie at
// -195000. A negative last check is thus a normal value that updateSchedule() has to read, not an
// error.
void TestScheduler::lastCheckMakesTheRowDueInTime()
{
    const qint64 now = 5000;
    const qint64 lastCheck = lastCheckDueIn(now, 300000, 100000);
    QCOMPARE(updateSchedule({QStringLiteral("Idle"), QString::number(lastCheck), QStringLiteral("300000")}, now).status,
             countdownText(100000));
    QCOMPARE(
        updateSchedule({QStringLiteral("Idle"), QString::number(lastCheck), QStringLiteral("300000")}, now + 100000)
            .kind,
        ScheduleStep::StartCheck);
}

QUORVEL_TEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"

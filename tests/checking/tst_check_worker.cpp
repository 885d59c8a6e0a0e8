/*
 * Runs whole checks on worker threads against a local HTTP server and a database made for the
 * test, and compares what the user would be told, word for word. init() builds both and points the
 * service host at the server; a test then stores an alert, starts it through RunningChecks and
 * mostly lets runToEnd() turn the event loop until the checks end. The loop matters twice: the
 * server answers from it, and a worker waits in a report until the UI thread runs it. The last
 * three tests stop checks midway, and cleanup() confirms that reports ran on the UI thread.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckReporter.h"
#include "checking/RunningChecks.h"
#include "notices/NoticeTexts.h"
#include "storage/SqlQuery.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Tells a search from an error report, which goes to another path of the same server.
const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");

// Records the reports in the order the UI thread runs them, every notice as
// the user reads it.
class RecordingReporter : public CheckReporter
{
public:
    // One list for all alerts: statuses and ends begin with the alert's name, notices and sounds
    // do not.
    QStringList calls;
    bool offUiThread = false;

    void showStatus(const QString& alertName, qint32, const QString& text) override
    {
        record(alertName + QStringLiteral(" status:") + text);
    }
    void showNotice(const CheckNotice& notice) override { record(QStringLiteral("notice:") + noticeMarkup(notice)); }
    void playAlertSound() override { record(QStringLiteral("sound")); }
    void showNewItems(const NewItems& found) override
    {
        record(QStringLiteral("notice:") + newItemsNotice(found.alertName, found.alertId, found.count));
    }
    void showPriceDrop(const PriceDrop& drop) override { record(QStringLiteral("notice:") + priceDropNotice(drop)); }
    void finishCheck(const QString& alertName, qint32 alertId) override
    {
        record(alertName + QStringLiteral(" finish:") + QString::number(alertId));
    }

private:
    void record(const QString& call)
    {
        // Once true it stays true, so a single report on another thread fails the test in
        // cleanup().
        offUiThread |= QThread::currentThread() != qApp->thread();
        calls << call;
    }
};

// The Z is a plain letter here and converts nothing, so the caller must pass a time already in
// UTC.
QString serviceTime(const QDateTime& utc)
{
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// A result answer holding one item that ends a minute from now.
QByteArray oneItemAnswer(const QString& body = {})
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString item = QStringLiteral(
                             "<Item><ItemID>42</ItemID><StartTime>%1</StartTime><EndTime>%2</EndTime></Item>")
                             .arg(serviceTime(now.addDays(-1)), serviceTime(now.addSecs(60)));
    // The three-argument arg() fills all places in one pass, so a percent sign inside the item or
    // body is not taken for a place. The body goes after the results, where errorAnswerSendsReport
    // puts its Errors element.
    return QStringLiteral("<R><Timestamp>%1</Timestamp><Ack/><Build/><Version/><S><L>%2</L></S>%3</R>")
        .arg(serviceTime(now), item, body)
        .toUtf8();
}

QStringList statuses(const QString& name, std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out << name + QStringLiteral(" status:") + QLatin1String(text);
    return out;
}

} // namespace

class TestCheckWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkEndToEnd_data();
    void checkEndToEnd();
    void secondFetchAfterPause();
    void failedCheckTellsWhy_data();
    void failedCheckTellsWhy();
    void refusedCheckSendsNothing();
    void errorAnswerSendsReport();
    void answerReadingErrorIsAnAnswer();
    void unreadableAnswerIsTold();
    void severalChecksAtOnce();
    void stopDuringFetch();
    void stopWhileWorkerWaitsOnReport();
    void stopDuringPause();

private:
    qint32 addAlert(const QString& name, const QString& keywords, bool audio = false);
    bool runToEnd(RunningChecks& workers, int checks);

    // Held by pointer so that init() can give each test and each data row a new database and
    // server, leaving no rows or recorded requests behind.
    std::unique_ptr<TemplateDatabase> m_db;
    std::unique_ptr<HttpTestServer> m_server;
    // RunningChecks reports into this object, so it has to outlive the workers; each test's
    // RunningChecks is a local, gone before cleanup() runs.
    RecordingReporter m_reporter;
    CheckTiming m_timing;
};

void TestCheckWorker::init()
{
    m_db = std::make_unique<TemplateDatabase>();
    QVERIFY(m_db->isOpen());
    m_server = std::make_unique<HttpTestServer>();
    m_server->setHandler([](const RecordedRequest& request) {
        return request.path() == kSearchPath ? Answer::ok(oneItemAnswer()) : Answer::ok("thanks");
    });
    // The server must be listening before its address is known, and each new server may have
    // another port, so the variable is set for every test.
    qputenv("QUORVEL_SERVICE_HOST", m_server->host().toLatin1());
    m_reporter = RecordingReporter();
    m_timing = CheckTiming();
    // Keeps the pause short in tests that hand m_timing to setTiming. The status still reads
    // "waiting 10 sec", as secondFetchAfterPause expects: the wording does not follow the delay.
    m_timing.retryDelay = 10ms;
}

void TestCheckWorker::cleanup()
{
    QVERIFY(!m_reporter.offUiThread);
    m_server.reset();
    m_db.reset();
}

qint32 TestCheckWorker::addAlert(const QString& name, const QString& keywords, bool audio)
{
    AlertFields fields;
    fields.name = name;
    fields.keywords = keywords;
    fields.playSound = audio;
    return insertAlert(fields);
}

// The spy counts only what is emitted after it is made, so call this right after start(), before
// any event runs. The limit of 10 seconds is for each wait, not for all checks together. False
// means that a wait ran out or that a check still counts as running after the expected ends were
// signalled.
bool TestCheckWorker::runToEnd(RunningChecks& workers, int checks)
{
    QSignalSpy ended(&workers, &RunningChecks::checkEnded);
    while (ended.size() < checks) {
        if (!ended.wait(10000))
            return false;
    }
    return workers.runningCount() == 0;
}

void TestCheckWorker::checkEndToEnd_data()
{
    QTest::addColumn<bool>("audio");
    QTest::newRow("sound on") << true;
    QTest::newRow("sound off") << false;
}

void TestCheckWorker::checkEndToEnd()
{
    QFETCH(bool, audio);
    const qint32 id = addAlert(QStringLiteral("Tools"), QStringLiteral("drill"), audio);
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Tools"), id, QStringLiteral("drill"));
    QVERIFY(runToEnd(workers, 1));

    QStringList expected = statuses(QStringLiteral("Tools"),
                                    {"Loading settings", "Fetching data", "Processing data...",
                                     "Optimizing database...", "Checking for new auctions..."});
    // The sound comes before the notice, and without it the rest of the list stays the same.
    if (audio)
        expected << QStringLiteral("sound");
    expected << QStringLiteral("notice:") + newItemsNotice(QStringLiteral("Tools"), id, 1)
             << QStringLiteral("Tools finish:") + QString::number(id);
    QCOMPARE(m_reporter.calls, expected);

    // One request in all: no second attempt and no error report.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path(), kSearchPath);
    SqlQuery rows;
    sqlSelect(rows, QStringLiteral("SELECT ebayid,status,token FROM auctions WHERE parent=:S0"), {id});
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.text(QStringLiteral("status")), QStringLiteral("new"));
    QCOMPARE(rows.text(QStringLiteral("token")).size(), 12);
}

// Two failures lead to a single pause: the first fetch makes two attempts, which use up the queued
// 500 and 503, and the fetch after the pause gets the handler's answer. That makes 3 requests and
// one "Error" status.
void TestCheckWorker::secondFetchAfterPause()
{
    m_server->enqueue(Answer::failure(500));
    m_server->enqueue(Answer::failure(503));
    const qint32 id = addAlert(QStringLiteral("Retry"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Retry"), id, QStringLiteral("saw"));
    QVERIFY(runToEnd(workers, 1));

    QCOMPARE(m_reporter.calls.mid(0, 4),
             statuses(QStringLiteral("Retry"),
                      {"Loading settings", "Fetching data", "Error - waiting 10 sec", "Processing data..."}));
    QCOMPARE(m_reporter.calls.last(), QStringLiteral("Retry finish:") + QString::number(id));
    QCOMPARE(m_server->requests().size(), 3);
}

void TestCheckWorker::failedCheckTellsWhy_data()
{
    QTest::addColumn<bool>("serviceDown");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing listens") << true << "Connection refused";
    // The reason repeats the server's status line, in which HttpTestServer writes "Test" after the
    // code.
    QTest::newRow("every attempt answered 503") << false << "HTTP 503 Test";
}

// A check whose every attempt failed does not end as a plain "Idle": an error
// notice names the host it asked and why.
void TestCheckWorker::failedCheckTellsWhy()
{
    QFETCH(bool, serviceDown);
    QFETCH(QString, reason);
    const QString host = serviceDown ? QStringLiteral("127.0.0.1:%1").arg(unusedPort()) : m_server->host();
    m_server->setHandler([](const RecordedRequest&) { return Answer::failure(503); });
    qputenv("QUORVEL_SERVICE_HOST", host.toLatin1());
    const qint32 id = addAlert(QStringLiteral("Down"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Down"), id, QStringLiteral("saw"));
    QVERIFY(runToEnd(workers, 1));

    QCOMPARE(m_reporter.calls,
             statuses(QStringLiteral("Down"), {"Loading settings", "Fetching data", "Error - waiting 10 sec"})
                 << QStringLiteral("notice:")
                        + noticeMarkup({QStringLiteral("Down"), id, CheckNotice::NoAnswer{host, reason}})
                 << QStringLiteral("Down finish:") + QString::number(id));
    QVERIFY(m_reporter.calls.at(3).contains(host));
    // Two attempts before the pause and two after it make 4; with the service down, the test's own
    // server is never asked.
    QCOMPARE(m_server->requests().size(), serviceDown ? 0 : 4);
}

// The alert has no keywords and the start gets only blanks, so the check ends with a notice before
// it would fetch. No timing is set because no pause is reached.
void TestCheckWorker::refusedCheckSendsNothing()
{
    const qint32 id = addAlert(QStringLiteral("Empty"), QString());
    RunningChecks workers(m_reporter);
    workers.start(QStringLiteral("Empty"), id, QStringLiteral("  "));
    QVERIFY(runToEnd(workers, 1));

    QCOMPARE(m_reporter.calls,
             statuses(QStringLiteral("Empty"), {"Loading settings"})
                 << QStringLiteral("notice:") + noticeMarkup({QStringLiteral("Empty"), id, CheckNotice::Refused{}})
                 << QStringLiteral("Empty finish:") + QString::number(id));
    QCOMPARE(m_server->requests().size(), 0);
}

void TestCheckWorker::errorAnswerSendsReport()
{
    // The answer carries an item as well as the error, and the test expects the error to be told
    // and reported: the search is the first request, the report with the code the second.
    m_server->setHandler([](const RecordedRequest& request) {
        return request.path() == kSearchPath
                   ? Answer::ok(oneItemAnswer(QStringLiteral("<Errors><ErrorCode>37</ErrorCode></Errors>")))
                   : Answer::ok("thanks");
    });
    const qint32 id = addAlert(QStringLiteral("Bad"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.start(QStringLiteral("Bad"), id, QStringLiteral("saw"));
    QVERIFY(runToEnd(workers, 1));

    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().last().path(), QStringLiteral("/register/error.php"));
    QVERIFY(m_server->requests().last().target.endsWith("&c=37"));
    QCOMPARE(m_reporter.calls.last(), QStringLiteral("Bad finish:") + QString::number(id));
    QVERIFY(m_reporter.calls.at(m_reporter.calls.size() - 2)
                .startsWith(QStringLiteral("notice:<b><FONT color=\"clred\">Error: Bad (37)")));
}

// A body that reads "ERROR" came from the service: it is read as its
// answer (and found unreadable), not taken for a fetch that failed.
void TestCheckWorker::answerReadingErrorIsAnAnswer()
{
    m_server->setHandler([](const RecordedRequest&) { return Answer::ok("ERROR"); });
    const qint32 id = addAlert(QStringLiteral("Word"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Word"), id, QStringLiteral("saw"));
    QVERIFY(runToEnd(workers, 1));

    QCOMPARE(m_reporter.calls.mid(0, 3),
             statuses(QStringLiteral("Word"), {"Loading settings", "Fetching data", "Processing data..."}));
    // Three statuses, one notice and the finish: there is no room for the "Error - waiting" status
    // that a failed fetch would bring.
    QCOMPARE(m_reporter.calls.size(), 5);
    QVERIFY2(m_reporter.calls.at(3).startsWith(
                 QStringLiteral("notice:<b><FONT color=\"clred\">Error: Word (unreadable answer)</font></b>")),
             qPrintable(m_reporter.calls.at(3)));
    QVERIFY(m_reporter.calls.at(3).contains(QStringLiteral("The answer could not be read: it is not XML")));
    QCOMPARE(m_reporter.calls.last(), QStringLiteral("Word finish:") + QString::number(id));
    QCOMPARE(m_server->requests().size(), 1); // no second attempt, no error report
}

// A recorded answer of the old search interface, whose items carry no
// "StartTime": the check stops at the first item and says why, instead of
// ending at "Idle" as a check that found nothing does.
void TestCheckWorker::unreadableAnswerIsTold()
{
    QFile recorded(QStringLiteral(":/fixtures/old_interface_no_start_time.xml"));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QByteArray answer = recorded.readAll();
    // The answer is captured by value because the server keeps the handler until cleanup(), after
    // this function's local is gone.
    m_server->setHandler([answer](const RecordedRequest& request) {
        return request.path() == kSearchPath ? Answer::ok(answer) : Answer::ok("thanks");
    });
    const qint32 id = addAlert(QStringLiteral("Handles"), QStringLiteral("brass"));
    RunningChecks workers(m_reporter);
    workers.start(QStringLiteral("Handles"), id, QStringLiteral("brass"));
    QVERIFY(runToEnd(workers, 1));

    const QString notice =
        QStringLiteral(
            "notice:<b><FONT color=\"clred\">Error: Handles (unreadable answer)</font></b><br>Severity: Error<br>"
            "Details: The answer could not be read: an item has no start time<br>Click <ahref=\"%1\">here</a> to "
            "change your settings")
            .arg(id);
    QCOMPARE(m_reporter.calls,
             statuses(QStringLiteral("Handles"), {"Loading settings", "Fetching data", "Processing data..."})
                 << notice << QStringLiteral("Handles finish:") + QString::number(id));
    // Nothing stored, and no error report: the service reported no error.
    SqlQuery rows;
    sqlSelect(rows, QStringLiteral("SELECT id FROM auctions WHERE parent=:S0"), {id});
    QCOMPARE(rows.rowCount(), 0);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestCheckWorker::severalChecksAtOnce()
{
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    QList<qint32> ids;
    // None can get past its first report until runToEnd() turns the event loop, so all four are
    // under way together.
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Alert %1").arg(i);
        ids << addAlert(name, QStringLiteral("saw"));
        workers.start(name, ids.last(), QStringLiteral("saw"));
    }
    QVERIFY(runToEnd(workers, 4));

    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Alert %1").arg(i);
        QCOMPARE(m_reporter.calls.count(name + QStringLiteral(" finish:") + QString::number(ids[i])), 1);
        QCOMPARE(m_reporter.calls.count(QStringLiteral("notice:") + newItemsNotice(name, ids[i], 1)), 1);
        // Each check's own reports come in their order, its end last.
        const qsizetype loading = m_reporter.calls.indexOf(name + QStringLiteral(" status:Loading settings"));
        const qsizetype finish = m_reporter.calls.indexOf(name + QStringLiteral(" finish:") + QString::number(ids[i]));
        QVERIFY(loading >= 0 && loading < finish);
        // The order between alerts is free, so each is checked alone. The trailing space ties the
        // prefix to the statuses and ends of this alert; notices and sounds carry no such prefix.
        for (qsizetype later = finish + 1; later < m_reporter.calls.size(); ++later)
            QVERIFY(!m_reporter.calls[later].startsWith(name + QLatin1Char(' ')));
    }
    QCOMPARE(m_server->requests().size(), 4);
}

void TestCheckWorker::stopDuringFetch()
{
    m_server->setHandler([](const RecordedRequest&) { return Answer::stall(); });
    // Longer than the test can wait, so that stopAll() has to end the fetch within its 5 seconds
    // and not the transfer timeout.
    m_timing.fetch.transferTimeout = 600s;
    const qint32 id = addAlert(QStringLiteral("Stalled"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Stalled"), id, QStringLiteral("saw"));
    // A recorded request proves that the worker is inside the fetch when the stop comes.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);

    QVERIFY(workers.stopAll(5000ms));
    QCOMPARE(workers.runningCount(), 0);
    // A stopped check reports neither a notice nor its finish.
    QCOMPARE(m_reporter.calls, statuses(QStringLiteral("Stalled"), {"Loading settings", "Fetching data"}));
    QCOMPARE(m_server->requests().size(), 1); // no second attempt once stopping
}

void TestCheckWorker::stopWhileWorkerWaitsOnReport()
{
    const qint32 id = addAlert(QStringLiteral("Blocked"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.start(QStringLiteral("Blocked"), id, QStringLiteral("saw"));
    // The UI thread runs no event: the worker sits in its first report.
    QThread::msleep(300);

    // This thread is the one the waiting report needs, so stopAll() has to release the worker
    // itself; simply waiting for it would use up the 5 seconds and fail. The empty list below
    // shows that the report was not run.
    QVERIFY(workers.stopAll(5000ms));
    QCOMPARE(workers.runningCount(), 0);
    QCOMPARE(m_reporter.calls, QStringList());
    QCOMPARE(m_server->requests().size(), 0);
    workers.start(QStringLiteral("Blocked"), id, QStringLiteral("saw")); // too late: nothing starts
    QCOMPARE(workers.runningCount(), 0);
}

void TestCheckWorker::stopDuringPause()
{
    qputenv("QUORVEL_SERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(unusedPort()).toLatin1());
    // With a pause of 10 minutes, a check that ends within 5 seconds must have been woken by the
    // stop.
    m_timing.retryDelay = 600s;
    const qint32 id = addAlert(QStringLiteral("Paused"), QStringLiteral("saw"));
    RunningChecks workers(m_reporter);
    workers.setTiming(m_timing);
    workers.start(QStringLiteral("Paused"), id, QStringLiteral("saw"));
    QTRY_VERIFY_WITH_TIMEOUT(m_reporter.calls.contains(QStringLiteral("Paused status:Error - waiting 10 sec")), 10000);

    QVERIFY(workers.stopAll(5000ms));
    QCOMPARE(workers.runningCount(), 0);
    // Loading, fetching and the pause status: nothing is reported once the stop is asked for.
    QCOMPARE(m_reporter.calls.size(), 3);
}

QUORVEL_TEST_MAIN(TestCheckWorker)
#include "tst_check_worker.moc"

#include "HttpTestServer.h"
#include "SampleAnswer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertsPane.h"
#include "app/MainWindow.h"
#include "app/TrayIcon.h"
#include "checking/RunningChecks.h"
#include "notices/NoticeWindow.h"
#include "sounds/SoundPicker.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kAlerts = 30;
constexpr qint64 kFiveMinutes = 300000;
constexpr qint64 kPass = 5000;
const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");

} // namespace

// The whole program's side of 30 automatic alerts that start together: the
// scheduler on a clock the test sets, real checks against a search service
// on 127.0.0.1, the notice window and the sound as the user meets them.
class GatheredNoticesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void thirtyAlertsStartedTogether();
    void checkAllNowFromTheTray();

private:
    // One scheduler pass at the test's clock, then every check it started
    // run to its end. Returns how many checks it started.
    int passAndWait();

    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    RunningChecks* m_checks = nullptr;
    qint64 m_now = 1000;
    int m_sounds = 0;
    int m_answers = 0;
};

void GatheredNoticesTest::init()
{
    m_now = 1000;
    m_sounds = 0;
    m_server = std::make_unique<HttpTestServer>();
    // Each answer lists one item no alert has seen before.
    m_server->setHandler([this](const RecordedRequest& request) {
        if (request.path() != kSearchPath)
            return Answer::ok("thanks");
        return Answer::ok(sampleAnswer(1, 5000 + m_answers++).toUtf8());
    });
    qputenv("QUORVEL_SERVICE_HOST", m_server->host().toLatin1());
    m_window = std::make_unique<MainWindow>(QStringList{}, false);
    QVERIFY(m_window->startupCompleted());
    // The data folder lives as long as the test program: each case starts
    // with no alerts of an earlier one.
    SqlQuery query;
    QVERIFY(sqlExec(query, QStringLiteral("DELETE FROM alerts")));
    QVERIFY(sqlExec(query, QStringLiteral("DELETE FROM auctions")));
    for (int i = 0; i < kAlerts; ++i) {
        AlertFields fields;
        fields.name = QStringLiteral("Alert %1").arg(i, 2, 10, QLatin1Char('0'));
        fields.keywords = QStringLiteral("brass lamp");
        fields.automaticMode = true;
        fields.intervalCode = 0;
        fields.playSound = true;
        fields.timeWindow = qint32(-1); // any time: the answer's items end in a day
        QVERIFY(insertAlert(fields) > 0);
    }
    m_window->soundPicker()->setSoundPlayer([this](const QString&) { ++m_sounds; });
    AlertsPane* pane = m_window->alertsPane();
    pane->setClock([this] { return m_now; });
    pane->loadAlertList();
    // Passes run when the test says so.
    pane->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    m_checks = m_window->findChild<RunningChecks*>();
    QVERIFY(m_checks);
}

void GatheredNoticesTest::cleanup()
{
    m_window.reset();
    database::close();
    m_server.reset();
}

int GatheredNoticesTest::passAndWait()
{
    QSignalSpy ended(m_checks, &RunningChecks::checkEnded);
    m_window->alertsPane()->runSchedulerPass();
    const int started = m_checks->runningCount();
    while (ended.size() < started) {
        if (!ended.wait(10000))
            return -1;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return started;
}

void GatheredNoticesTest::thirtyAlertsStartedTogether()
{
    NoticeWindow* notices = m_window->noticeWindow();
    auto* text = notices->findChild<QLabel*>(QStringLiteral("lbNotice"));
    QVERIFY(text);

    // The first minute: their first checks are spread (one every 10 s), so
    // no pass starts more than one, and each brings its own notice.
    const qint64 loadedAt = m_now;
    int checked = 0;
    for (m_now = loadedAt + kPass; m_now <= loadedAt + 60000; m_now += kPass) {
        const int noticesBefore = notices->noticeCount();
        const int soundsBefore = m_sounds;
        const int started = passAndWait();
        QVERIFY(started == 0 || started == 1);
        checked += started;
        QCOMPARE(notices->noticeCount(), noticesBefore + started);
        QCOMPARE(m_sounds, soundsBefore + started);
    }
    QCOMPARE(checked, 6);
    QVERIFY(text->text().contains(QStringLiteral("New Items: Alert 05")));

    // The machine slept through the rest of the interval and more: every
    // alert is due in the same pass. One notice names the 30 alerts, each
    // with its count and link; the sound plays once.
    m_now = loadedAt + 2 * kFiveMinutes + kPass;
    const int noticesBefore = notices->noticeCount();
    const int soundsBefore = m_sounds;
    QCOMPARE(passAndWait(), kAlerts);
    QTRY_COMPARE(notices->noticeCount(), noticesBefore + 1);
    QCOMPARE(m_sounds, soundsBefore + 1);
    QVERIFY2(text->text().contains(QStringLiteral("New items in 30 alerts")), qPrintable(text->text()));
    QVERIFY(text->text().contains(QStringLiteral("Alert 29</a>: 1 new auction(s)")));

    // Checked together, they are not due together again: the next passes
    // start them one at a time.
    int busiest = 0;
    for (const qint64 end = m_now + kFiveMinutes; m_now < end;) {
        m_now += kPass;
        busiest = std::max(busiest, passAndWait());
    }
    QCOMPARE(busiest, 1);
}

// "Check all now" in the tray menu checks every alert, a little apart, and
// tells what they found in one notice.
void GatheredNoticesTest::checkAllNowFromTheTray()
{
    NoticeWindow* notices = m_window->noticeWindow();
    QSignalSpy ended(m_checks, &RunningChecks::checkEnded);
    m_window->trayIcon()->checkAllAction()->trigger();
    QCOMPARE(m_checks->runningCount(), 1); // the rest follow, a step apart
    while (ended.size() < kAlerts)
        QVERIFY(ended.wait(10000));
    QTRY_COMPARE(notices->noticeCount(), 1);
    QCOMPARE(m_sounds, 1);
    QVERIFY(notices->findChild<QLabel*>(QStringLiteral("lbNotice"))
                ->text()
                .contains(QStringLiteral("New items in 30 alerts")));
    QCOMPARE(m_server->requests().size(), kAlerts);
}

QUORVEL_TEST_GUI_MAIN(GatheredNoticesTest)
#include "tst_gathered_notices.moc"

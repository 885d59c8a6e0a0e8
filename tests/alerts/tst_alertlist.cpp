/*
 * Drives a real AlertsPane over a fresh database for each test and checks what its rows show and
 * which checks it starts. The pane takes its time from m_now and hands its checks to a recorder
 * that fills m_started, so a test moves time by assigning a number. A test that needs stored
 * alerts inserts them before its first call of pane(), which builds, loads and shows the pane.
 * Scheduler passes are then run by hand, and the reports of a running check are played through
 * showStatus() and finishCheck().
 */
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace quorvel;

namespace {

// One recorded call of the check starter. pane() fills it by position from {name, id, keywords},
// so the order of the fields matters.
struct StartedCheck
{
    QString name;
    qint32 id;
    // The text as handed to the starter: percent-encoded when a scheduler pass starts the check
    // (wall%20clock), plain when the user does (brass lamp).
    QString keywords;
};

} // namespace

// The alert list, the scheduler and the row-side operations of a check.
class TestAlertList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every test and around every data row too, so the
    // rows of countdownAfterLoad() share neither pane nor clock.
    void init();
    void cleanup();

    void loadFillsRowsSortedByLocale();
    void rowsSortWithoutRegardToCaseBeyondAtoZ();
    void countdownAfterLoad_data();
    void countdownAfterLoad();
    void dueAlertsStartChecksWithEncodedKeywords();
    void unreadableRowEndsThePass();
    void checkSelectedStartsTheOpenAlert();
    void checkReportsFindTheRowByName();
    void finishReloadsResultsOfTheOpenAlertOnly();
    void renamedWhileCheckingStillFound();
    void newAlertCheckedBeforeItsFirstSave();

private:
    AlertsPane& pane();
    // The widgets are found by object name; if the pane names one differently, the lookup yields
    // null.
    QTreeWidget* alertList() { return pane().findChild<QTreeWidget*>(QStringLiteral("lvAlerts")); }
    QTimer* schedulerTimer() { return pane().findChild<QTimer*>(QStringLiteral("Timer1")); }
    QTreeWidgetItem* rowNamed(const QString& name) { return test::rowNamed(alertList(), name); }
    // Dereferences the row unchecked, so the alert must be in the list. Use rowNamed() where its
    // presence is the question.
    QString statusOf(const QString& name) { return rowNamed(name)->text(kStatusColumn); }

    std::unique_ptr<test::TemplateDatabase> m_database;
    std::unique_ptr<AlertsPane> m_pane;
    // The pane's current time in milliseconds. The clock callback reads this member on each call,
    // so a new value takes effect at once.
    qint64 m_now = 0;
    QList<StartedCheck> m_started;
};

// Runs once before all tests. With a fixed default locale, results that depend on it do not change
// with the machine's settings.
void TestAlertList::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestAlertList::init()
{
    m_database = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_database->isOpen());
    // Rows loaded before a test moves the clock carry 1000 as their last check, a number
    // checkReportsFindTheRowByName() compares with.
    m_now = 1000;
    m_started.clear();
}

void TestAlertList::cleanup()
{
    // The pane goes before the database its rows came from. The reset also makes pane() build and
    // load a new one in the next test.
    m_pane.reset();
    m_database.reset();
}

// Builds the pane on the first call in a test and returns the same one afterwards. Since that
// first call also loads the list, alerts inserted later have no row until loadAlertList() runs
// again.
AlertsPane& TestAlertList::pane()
{
    if (!m_pane) {
        m_pane = std::make_unique<AlertsPane>();
        // Both callbacks are set before the load, because loading stamps every row's last check
        // with the clock's time.
        m_pane->setClock([this] { return m_now; });
        m_pane->setCheckStarter([this](QString name, qint32 id, QString keywords) {
            m_started.append({name, id, keywords});
        });
        m_pane->loadAlertList();
        // Passes run when a test says so, not by the clock on the wall.
        m_pane->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        m_pane->resize(827, 313);
        m_pane->show();
    }
    return *m_pane;
}

void TestAlertList::loadFillsRowsSortedByLocale()
{
    const qint32 banana = test::insertAlert(QStringLiteral("Banana"), QStringLiteral("ripe banana"), true, 4);
    test::insertAlert(QStringLiteral("cherry"), QStringLiteral("cherry"), false, 4);
    test::insertAlert(QStringLiteral("apple"), QStringLiteral("apple"), true, 7);
    m_now = 4242;
    QTimer* timer = schedulerTimer();
    QVERIFY(timer);

    // pane() left the timer stopped. It is started here to show that a reload does not leave a
    // running timer stopped.
    timer->start();
    // This is the second load, as schedulerTimer() already caused the first. Three names below
    // therefore also show that a reload replaces the rows instead of adding to them.
    pane().loadAlertList();

    QVERIFY(timer->isActive());
    QCOMPARE(test::rowNames(alertList()),
             QStringList({QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("cherry")}));
    const QTreeWidgetItem* row = rowNamed(QStringLiteral("Banana"));
    QCOMPARE(row->text(kKeywordsColumn), QStringLiteral("ripe banana"));
    QCOMPARE(row->text(kStatusColumn), QStringLiteral("Idle"));
    QCOMPARE(row->text(kIdColumn), QString::number(banana));
    QCOMPARE(row->text(kLastCheckColumn), QStringLiteral("4242"));
    QCOMPARE(row->text(kIntervalColumn), QStringLiteral("3600000"));
    // An interval of 0 means no automatic checks. cherry gets it because automatic mode is off,
    // apple because its code 7 is outside the known codes 0 to 4.
    QCOMPARE(rowNamed(QStringLiteral("cherry"))->text(kIntervalColumn), QStringLiteral("0"));
    QCOMPARE(rowNamed(QStringLiteral("apple"))->text(kIntervalColumn), QStringLiteral("0"));

    QTreeWidget* list = alertList();
    QCOMPARE(list->header()->sectionSize(kNameColumn), 115);
    QCOMPARE(list->header()->sectionSize(kStatusColumn), 145);
    // The id, last check and interval cells are kept by the rows, not shown
    // as columns.
    QCOMPARE(list->columnCount(), kShownColumnCount);
    QCOMPARE(list->headerItem()->text(kStatusColumn), QStringLiteral("Alert status"));
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Letter case does not part names of any script: an accented capital sorts
// beside its small letter, not after Z as the database's own order has it.
void TestAlertList::rowsSortWithoutRegardToCaseBeyondAtoZ()
{
    // The second letters a, b and C decide the order among the accented names. Sorting by code
    // point would instead put Zulu first, ÉC before éb and Ωb before ωa.
    for (const char* name : {"Zulu", "éb", "Éa", "ÉC", "Ωb", "ωa"})
        test::insertAlert(QString::fromUtf8(name), QStringLiteral("lamp"));
    pane().loadAlertList();
    QCOMPARE(test::rowNames(alertList()),
             QStringList({QStringLiteral("Éa"), QStringLiteral("éb"), QStringLiteral("ÉC"), QStringLiteral("Zulu"),
                          QStringLiteral("ωa"), QStringLiteral("Ωb")}));
}

void TestAlertList::countdownAfterLoad_data()
{
    // The streamed values must have exactly the column's type, hence the qint64 casts in the rows.
    QTest::addColumn<qint32>("automatic");
    QTest::addColumn<qint64>("sinceLoad");
    QTest::addColumn<QString>("status");
    // The expected texts fit a minute of 59940 ms, with the minutes wrapping at 60. Here 300000 -
    // 800 = 299200 ms are left: 4 minutes take 239760, and the remaining 59440 ms give 59 seconds.
    QTest::newRow("5 minutes, first pass") << 0 << qint64(800) << "4 min(s) and 59 seconds";
    QTest::newRow("5 minutes, at once") << 0 << qint64(0) << "5 min(s) and 0 seconds";
    // 3600000 ms hold 60 such minutes (3596400 ms) and 3600 ms more; 60 wraps to 0, which leaves 0
    // minutes and 3 seconds.
    QTest::newRow("1 hour, at once") << 4 << qint64(0) << "0 min(s) and 3 seconds";
    // 3601 ms after the load, 3596399 ms are left, one short of 60 such minutes, so the text
    // becomes 59 minutes and 59 seconds.
    QTest::newRow("1 hour, below 60 x 59940 left")
        << 4 << qint64(3600000 - 60 * 59940 + 1) << "59 min(s) and 59 seconds";
}

void TestAlertList::countdownAfterLoad()
{
    QFETCH(qint32, automatic);
    QFETCH(qint64, sinceLoad);
    QFETCH(QString, status);
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"), true, automatic);
    test::insertAlert(QStringLiteral("Manual"), QStringLiteral("manual"), false, automatic);
    // Called for its side effect: the rows are loaded, and their last check stamped, before the
    // clock moves.
    pane();
    m_now += sinceLoad;

    pane().runSchedulerPass();

    QCOMPARE(statusOf(QStringLiteral("Lamps")), status);
    QCOMPARE(statusOf(QStringLiteral("Manual")), QStringLiteral("Idle"));
    QVERIFY(m_started.isEmpty());
    // The timer was stopped by pane(), so the pass itself must have set it going again for the
    // next round.
    QCOMPARE(schedulerTimer()->interval(), 5000);
    QVERIFY(schedulerTimer()->isActive());
    QVERIFY(!pane().passInProgress());
}

void TestAlertList::dueAlertsStartChecksWithEncodedKeywords()
{
    const qint32 lamps = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("brass desk lamp"), true, 0);
    const qint32 clocks = test::insertAlert(QStringLiteral("Clocks"), QStringLiteral("wall clock"), true, 0);
    test::insertAlert(QStringLiteral("Hourly"), QStringLiteral("hourly"), true, 4);
    pane();
    // One millisecond short of the 300000 ms interval: the countdown already reads zero, but no
    // check may start.
    m_now += 299999;
    pane().runSchedulerPass();
    QVERIFY(m_started.isEmpty());

    m_now += 1;
    pane().runSchedulerPass();

    QCOMPARE(m_started.size(), 2);
    // Checks start in row order, which is sorted by name, not in the order of insertion.
    QCOMPARE(m_started[0].name, QStringLiteral("Clocks"));
    QCOMPARE(m_started[0].id, clocks);
    QCOMPARE(m_started[0].keywords, QStringLiteral("wall%20clock"));
    QCOMPARE(m_started[1].name, QStringLiteral("Lamps"));
    QCOMPARE(m_started[1].id, lamps);
    QCOMPARE(m_started[1].keywords, QStringLiteral("brass%20desk%20lamp"));
    // The status stays until the check's first report replaces it.
    QCOMPARE(statusOf(QStringLiteral("Lamps")), QStringLiteral("0 min(s) and 0 seconds"));
    QCOMPARE(statusOf(QStringLiteral("Hourly")), QStringLiteral("55 min(s) and 3 seconds"));

    // A status that is not a countdown marks Lamps as running, so the next pass skips it. Clocks
    // has had no report and its last check is unchanged, so it is still due and starts again.
    pane().showStatus(QStringLiteral("Lamps"), lamps, QStringLiteral("Fetching data"));
    pane().runSchedulerPass();
    QCOMPARE(m_started.size(), 3); // Clocks again, not the running Lamps
    QCOMPARE(m_started[2].name, QStringLiteral("Clocks"));
}

void TestAlertList::unreadableRowEndsThePass()
{
    test::insertAlert(QStringLiteral("Apple"), QStringLiteral("apple"), true, 0);
    test::insertAlert(QStringLiteral("Mango"), QStringLiteral("mango"), true, 0);
    pane();
    // Apple sorts ahead of Mango, so the pass meets the unreadable number first and never reaches
    // Mango.
    rowNamed(QStringLiteral("Apple"))->setText(kIntervalColumn, QStringLiteral("soon"));
    m_now += 800;

    pane().runSchedulerPass();

    QCOMPARE(statusOf(QStringLiteral("Mango")), QStringLiteral("Idle"));
    // Ending early must still leave the timer running and the list repainting, or the list would
    // stay frozen after one bad cell.
    QVERIFY(schedulerTimer()->isActive());
    QVERIFY(alertList()->updatesEnabled());

    rowNamed(QStringLiteral("Apple"))->setText(kIntervalColumn, QStringLiteral("300000"));
    pane().runSchedulerPass();
    QCOMPARE(statusOf(QStringLiteral("Mango")), QStringLiteral("4 min(s) and 59 seconds"));
}

void TestAlertList::checkSelectedStartsTheOpenAlert()
{
    const qint32 lamps = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("brass lamp"));
    auto* check = pane().findChild<QPushButton*>(QStringLiteral("agbCheckSelected"));
    check->click();
    QVERIFY(m_started.isEmpty()); // nothing open yet

    test::clickRow(alertList(), rowNamed(QStringLiteral("Lamps")));
    // A running status holds back a scheduler pass but not a start by the user: the click and the
    // direct call below are both recorded.
    pane().showStatus(QStringLiteral("Lamps"), lamps, QStringLiteral("Fetching data"));
    check->click();
    pane().checkSelectedAlert();

    QCOMPARE(m_started.size(), 2);
    QCOMPARE(m_started[0].name, QStringLiteral("Lamps"));
    QCOMPARE(m_started[0].id, lamps);
    QCOMPARE(m_started[0].keywords, QStringLiteral("brass lamp"));
}

void TestAlertList::checkReportsFindTheRowByName()
{
    const qint32 alpha = test::insertAlert(QStringLiteral("Alpha"), QStringLiteral("a"), true, 0);
    const qint32 beta = test::insertAlert(QStringLiteral("Beta"), QStringLiteral("b"), true, 0);
    pane();

    pane().showStatus(QStringLiteral("Beta"), beta, QStringLiteral("Fetching data"));
    QCOMPARE(statusOf(QStringLiteral("Beta")), QStringLiteral("Fetching data"));
    QCOMPARE(statusOf(QStringLiteral("Alpha")), QStringLiteral("Idle"));

    m_now = 50000;
    pane().finishCheck(QStringLiteral("Beta"), beta);
    QCOMPARE(rowNamed(QStringLiteral("Beta"))->text(kLastCheckColumn), QStringLiteral("50000"));
    // Finishing stamps the last check with 50000, the present time, so the whole interval of
    // 300000 ms is left.
    QCOMPARE(statusOf(QStringLiteral("Beta")), QStringLiteral("5 min(s) and 0 seconds"));
    QCOMPARE(rowNamed(QStringLiteral("Alpha"))->text(kLastCheckColumn), QStringLiteral("1000"));

    // A report for an alert that has no row changes nothing.
    pane().showStatus(QStringLiteral("Gone"), alpha + beta, QStringLiteral("Fetching data"));
    pane().finishCheck(QStringLiteral("Gone"), alpha + beta);
    QCOMPARE(statusOf(QStringLiteral("Alpha")), QStringLiteral("Idle"));
    QCOMPARE(rowNamed(QStringLiteral("Alpha"))->text(kLastCheckColumn), QStringLiteral("1000"));
}

void TestAlertList::finishReloadsResultsOfTheOpenAlertOnly()
{
    const qint32 alpha = test::insertAlert(QStringLiteral("Alpha"), QStringLiteral("a"));
    const qint32 beta = test::insertAlert(QStringLiteral("Beta"), QStringLiteral("b"));
    test::clickRow(alertList(), rowNamed(QStringLiteral("Alpha")));
    // The spies are made after the click, so signals sent while opening Alpha are not counted.
    QSignalSpy reset(&pane(), &AlertsPane::resultsReset);
    QSignalSpy requested(&pane(), &AlertsPane::resultsRequested);

    pane().finishCheck(QStringLiteral("Beta"), beta);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(requested.size(), 0);

    pane().finishCheck(QStringLiteral("Alpha"), alpha);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested[0][0].toString(), QString::number(alpha));
    QCOMPARE(requested[0][1].toInt(), 0);
    QCOMPARE(requested[0][2].toInt(), 0);
}

void TestAlertList::renamedWhileCheckingStillFound()
{
    const qint32 lamps = test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    test::clickRow(alertList(), rowNamed(QStringLiteral("Lamps")));
    pane().showStatus(QStringLiteral("Lamps"), lamps, QStringLiteral("Fetching data"));
    test::typeOver(pane().findChild<QLineEdit*>(QStringLiteral("edName")), QStringLiteral("Brass Lamps"));
    pane().findChild<QPushButton*>(QStringLiteral("agbSaveC"))->click();
    QVERIFY(rowNamed(QStringLiteral("Brass Lamps")));

    // The running check still reports under the old name, which no row has any more, so the row
    // has to be found by its id.
    pane().showStatus(QStringLiteral("Lamps"), lamps, QStringLiteral("Processing data..."));
    QCOMPARE(statusOf(QStringLiteral("Brass Lamps")), QStringLiteral("Processing data..."));
    pane().finishCheck(QStringLiteral("Lamps"), lamps);
    QCOMPARE(statusOf(QStringLiteral("Brass Lamps")), QStringLiteral("Idle"));
}

void TestAlertList::newAlertCheckedBeforeItsFirstSave()
{
    test::ModalWatcher watcher;
    // The answer is set up before the click, because the name dialog is modal and holds up click()
    // until it is closed.
    watcher.answerNameDialog(QStringLiteral("Fresh"));
    pane().findChild<QPushButton*>(QStringLiteral("agbAddAlert"))->click();
    const qint32 fresh = rowNamed(QStringLiteral("Fresh"))->text(kIdColumn).toInt();
    // An empty status marks an alert that was never saved or checked. A pass leaves such a row
    // alone, and the first finished check turns it to Idle.
    QCOMPARE(statusOf(QStringLiteral("Fresh")), QString());
    pane().runSchedulerPass();
    QCOMPARE(statusOf(QStringLiteral("Fresh")), QString()); // takes no part yet

    m_now = 20000;
    pane().finishCheck(QStringLiteral("Fresh"), fresh);
    QCOMPARE(statusOf(QStringLiteral("Fresh")), QStringLiteral("Idle"));
    pane().runSchedulerPass();
    QCOMPARE(statusOf(QStringLiteral("Fresh")), QStringLiteral("Idle"));

    // Keywords are needed here, since a save with blank ones is refused with a message.
    QTest::keyClicks(pane().findChild<QLineEdit*>(QStringLiteral("edKeywords")), QStringLiteral("fresh lamp"));
    pane().findChild<QCheckBox*>(QStringLiteral("cbAutoMode"))->click();
    pane().findChild<QPushButton*>(QStringLiteral("agbSaveC"))->click();
    QVERIFY(watcher.messages.isEmpty());
    QCOMPARE(rowNamed(QStringLiteral("Fresh"))->text(kIntervalColumn), QStringLiteral("300000"));
    // The last check and the clock both stand at 20000, so the new countdown starts at the full
    // 300000 ms.
    QCOMPARE(statusOf(QStringLiteral("Fresh")), QStringLiteral("5 min(s) and 0 seconds"));
}

// Q_OBJECT is used inside a .cpp here, so the .moc include below has to follow the class
// definition.
QUORVEL_TEST_GUI_MAIN(TestAlertList)
#include "tst_alertlist.moc"

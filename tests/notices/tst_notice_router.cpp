/*
 * Drives a NoticeRouter with a clock the test sets and outlets that only record, and checks where
 * each notice ends up: in the own window, on the desktop, held back for the summary after quiet
 * hours, in the tray count or posted to an address. Each routing test builds its router through
 * the router() helper and reads the results from a Shown. Tests of quiet hours call
 * tellSummaryIfDue() themselves to have the held notices told. The clock, the recent notices and
 * the forwarder belong to the fixture and carry over from one test to the next.
 */
#include "TempHome.h"
#include "notices/Forwarder.h"
#include "notices/NoticeRouter.h"
#include "notices/NoticeSettings.h"
#include "notices/OwnerOnlyFile.h"
#include "notices/RecentNotices.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;

namespace {

// Makes a find whose count matches its list. Item ids are the alert id times 100 plus the
// position, so alert 3 with five items gets 300 to 304, and ids stay distinct between alerts up to
// 100 items each.
NewItems found(qint32 alertId, int count)
{
    NewItems items{QStringLiteral("Alert %1").arg(alertId), alertId, count, {}};
    for (int i = 0; i < count; ++i) {
        FoundItem item;
        item.itemId = QString::number(alertId * 100 + i);
        item.title = QStringLiteral("Item %1").arg(i);
        item.price = QStringLiteral("1.00");
        items.items << item;
    }
    return items;
}

// What the router's outlets were asked to do.
struct Shown
{
    // The own, ownRows and behind lists grow together, one entry per call, so the same index in
    // each describes the same notice.
    QStringList own; // markup
    QList<int> ownRows; // rows of a rich notice
    QStringList desktop; // summaries
    QList<DesktopNotice> desktopNotices;
    QList<bool> behind; // own notices placed behind the one on view
    // Tests note this before a step and compare the difference, so changes from the setup do not
    // matter.
    int countChanges = 0;
};

} // namespace

class NoticeRouterTest : public QObject
{
    Q_OBJECT
private slots:
    void settingsDefaultsAndRoundTrip();
    void forwardAddressIsOwnerOnly();
    void targetDecidesWhereNoticesGo_data();
    void targetDecidesWhereNoticesGo();
    void plainNoticeWhenRichIsOff();
    void quietHoursGatherIntoOneSummary();
    void windowShownTellsTheSummaryEarly();
    void trayCountsClearPerAlert();
    void deletedAlertLeavesCountAndSummary();
    void quietNightOfTheClocksGoingBackEndsOnce();
    void ownWindowShowsANoticeOnce_data();
    void ownWindowShowsANoticeOnce();
    void recentKeepsTheLastHundred();
    void newItemsAreForwardedWhenOn();

private:
    std::unique_ptr<NoticeRouter> router(Shown& shown, const NoticeSettings& settings);
    RecentNotices m_recent;
    Forwarder m_forwarder;
    // No init() sets this back, and Qt Test uses one object for all tests, so a time set in one
    // test is still there in the next. A test that depends on the hour has to set it, or choose
    // quiet hours that cover nearly the whole day.
    QDateTime m_now{QDate(2030, 1, 1), QTime(12, 0)};
};

// The outlets hold a reference to the given Shown, so it must outlive the router. The tests
// declare it first, which makes it the last to be destroyed.
std::unique_ptr<NoticeRouter> NoticeRouterTest::router(Shown& shown, const NoticeSettings& settings)
{
    NoticeOutlets outlets;
    outlets.showOwn = [&shown](const QString& markup, const QList<FoundItem>& items, bool behind) {
        shown.own << markup;
        shown.ownRows << int(items.size());
        shown.behind << behind;
    };
    outlets.showDesktop = [&shown](const DesktopNotice& notice) {
        shown.desktop << notice.summary;
        shown.desktopNotices << notice;
    };
    outlets.countsChanged = [&shown] { ++shown.countChanges; };
    auto result = std::make_unique<NoticeRouter>(std::move(outlets), m_recent, m_forwarder);
    // Reads the field at each call, so a test moves the router's time just by assigning m_now.
    result->setClock([this] { return m_now; });
    result->setPageMaker([](const QString& id) { return QStringLiteral("https://items.example/") + id; });
    result->setSettings(settings);
    return result;
}

// The defaults are read before anything has been saved. This test is declared first and Qt Test
// runs slots in that order, so a test that saves settings must not be put ahead of it.
void NoticeRouterTest::settingsDefaultsAndRoundTrip()
{
    const NoticeSettings defaults = NoticeSettings::load();
    QVERIFY(defaults.richNotice);
    QCOMPARE(defaults.target, NoticeTarget::OwnWindow);
    QVERIFY(!defaults.quietHours);
    QVERIFY(!defaults.forwardToAddress);
    QVERIFY(!defaults.forwardToCommand);
    QVERIFY(!defaults.forwarding());

    // Each flag and the target differ from the defaults checked above, and the times have odd
    // minutes. A field that save() or load() left out would make the comparison fail.
    NoticeSettings chosen;
    chosen.richNotice = false;
    chosen.target = NoticeTarget::Both;
    chosen.quietHours = true;
    chosen.quietFrom = QTime(23, 15);
    chosen.quietTo = QTime(6, 45);
    chosen.forwardToAddress = true;
    chosen.forwardAddress = QStringLiteral("https://push.example/topic?token=abc123");
    chosen.forwardToCommand = true;
    chosen.forwardCommand = QStringLiteral("/usr/bin/notify-me --json");
    chosen.forwardTimeLimitSeconds = 30;
    QVERIFY(chosen.save());
    QCOMPARE(NoticeSettings::load(), chosen);
}

void NoticeRouterTest::forwardAddressIsOwnerOnly()
{
    NoticeSettings settings;
    settings.forwardAddress = QStringLiteral("https://hooks.example/T0/B0/s3cret");
    QVERIFY(settings.save());
    QFile secret(forwardAddressFile());
    QVERIFY(secret.exists());
    // Qt reports the current user's rights beside the owner's, so the user bits are masked out
    // first. Any bit left for the group, for others or for execution fails the comparison.
    QCOMPARE(secret.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The settings store, readable by others on many systems, never has it.
    QFile store(SettingsStore::filePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    // Searches the raw bytes for a piece of the address, so it would be found under any key.
    QVERIFY(!store.readAll().contains("s3cret"));

    // A file loosened by hand is tightened when read.
    secret.setPermissions(secret.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    // Loading is what tightens the file, so it has to come before the permissions are read again.
    // The address must still come back whole.
    QCOMPARE(NoticeSettings::load().forwardAddress, settings.forwardAddress);
    QVERIFY(!(QFile(forwardAddressFile()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
}

// The own and desktop columns hold the number of calls each outlet should get for one notice.
void NoticeRouterTest::targetDecidesWhereNoticesGo_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("desktop");
    QTest::newRow("own window") << int(NoticeTarget::OwnWindow) << 1 << 0;
    QTest::newRow("desktop") << int(NoticeTarget::Desktop) << 0 << 1;
    QTest::newRow("both") << int(NoticeTarget::Both) << 1 << 1;
}

void NoticeRouterTest::targetDecidesWhereNoticesGo()
{
    QFETCH(int, target);
    QFETCH(int, own);
    QFETCH(int, desktop);
    NoticeSettings settings;
    settings.target = static_cast<NoticeTarget>(target);
    Shown shown;
    auto r = router(shown, settings);
    // Five items are found so that the limit of three rows shows; a find of three or fewer would
    // pass without any limit.
    r->showNewItems(found(3, 5), QStringLiteral("five new"));
    QCOMPARE(shown.own.size(), own);
    QCOMPARE(shown.desktop.size(), desktop);
    if (own)
        QCOMPARE(shown.ownRows.first(), 3); // rich: the first three items
    if (desktop)
        QCOMPARE(shown.desktop.first(), QStringLiteral("New Items: Alert 3"));
}

// With rich notices off, the caller's text reaches the own window unchanged and no items go with
// it.
void NoticeRouterTest::plainNoticeWhenRichIsOff()
{
    NoticeSettings settings;
    settings.richNotice = false;
    Shown shown;
    auto r = router(shown, settings);
    r->showNewItems(found(3, 2), QStringLiteral("two new"));
    QCOMPARE(shown.own, QStringList{QStringLiteral("two new")});
    QCOMPARE(shown.ownRows.first(), 0);
}

// The quiet span runs over midnight, from 22:00 to 07:00, so its start is later in the day than
// its end. 23:00 must count as inside it.
void NoticeRouterTest::quietHoursGatherIntoOneSummary()
{
    NoticeSettings settings;
    settings.quietHours = true;
    settings.quietFrom = QTime(22, 0);
    settings.quietTo = QTime(7, 0);
    m_now = QDateTime(QDate(2030, 1, 1), QTime(23, 0));
    Shown shown;
    auto r = router(shown, settings);
    QVERIFY(r->quietNow());
    r->showNewItems(found(1, 2), QStringLiteral("a"));
    r->showNewItems(found(2, 1), QStringLiteral("b"));
    // The price drop belongs to alert 1, which also has two new items. The summary has to count
    // the two kinds apart.
    r->showPriceDrop(
        PriceDrop{
            QStringLiteral("Alert 1"), 1, {}, QStringLiteral("2.00"), QStringLiteral("1.00"), PriceKind::BuyItNow},
        QStringLiteral("c"));
    // Asking while it is still quiet must tell nothing and must keep what is held.
    r->tellSummaryIfDue();
    QVERIFY(shown.own.isEmpty());
    QVERIFY(shown.desktop.isEmpty());

    // The end is not part of the span: at exactly 07:00 quiet is over and the summary is due.
    m_now = QDateTime(QDate(2030, 1, 2), QTime(7, 0)); // over
    QVERIFY(!r->quietNow());
    r->tellSummaryIfDue();
    QCOMPARE(shown.own.size(), 1);
    // The summary is still in the notices' own markup here, with the link's name and attribute
    // joined. The link's target is the alert id.
    QVERIFY(shown.own.first().contains(QStringLiteral("2 new: <ahref=\"1\">")));
    QVERIFY(shown.own.first().contains(QStringLiteral("1 price drop(s)")));
    r->tellSummaryIfDue();
    QCOMPARE(shown.own.size(), 1); // told once
}

// Quiet hours from 00:00 to 23:59 hold for whatever time an earlier test left on the clock, except
// the day's last minute.
void NoticeRouterTest::windowShownTellsTheSummaryEarly()
{
    NoticeSettings settings;
    settings.quietHours = true;
    settings.quietFrom = QTime(0, 0);
    settings.quietTo = QTime(23, 59);
    Shown shown;
    auto r = router(shown, settings);
    r->showNotice(QStringLiteral("<b>Error</b>"));
    QVERIFY(shown.own.isEmpty());
    // The argument asks for the summary although quiet hours still run. A notice that is neither a
    // find nor a price drop is counted there as an other one.
    r->tellSummaryIfDue(true);
    QCOMPARE(shown.own.size(), 1);
    QVERIFY(shown.own.first().contains(QStringLiteral("1 other notice(s)")));
}

void NoticeRouterTest::trayCountsClearPerAlert()
{
    Shown shown;
    auto r = router(shown, NoticeSettings{});
    r->showNewItems(found(1, 2), QStringLiteral("a"));
    r->showNewItems(found(2, 3), QStringLiteral("b"));
    r->showNewItems(found(1, 1), QStringLiteral("c"));
    // 2 + 3 + 1 = 6 items, but only two alerts, because alert 1 reported twice. Seeing alert 1
    // takes away both of its finds and leaves 3.
    QCOMPARE(r->counts().total(), 6);
    QCOMPARE(r->counts().alerts(), 2);
    QVERIFY(
        r->counts().tooltip(QStringLiteral("Quorvel Alert")).contains(QStringLiteral("6 new item(s) in 2 alert(s)")));
    const int changes = shown.countChanges;
    r->alertSeen(1);
    QCOMPARE(r->counts().total(), 3);
    QCOMPARE(shown.countChanges, changes + 1);
    r->alertSeen(2);
    // With nothing left to count, the tooltip is the bare program name without a second line.
    QCOMPARE(r->counts().tooltip(QStringLiteral("Quorvel Alert")), QStringLiteral("Quorvel Alert"));
}

// New items are counted for the tray even while their notices are held back. Deleting alert 1 must
// take its two items out of both the count and the waiting summary.
void NoticeRouterTest::deletedAlertLeavesCountAndSummary()
{
    NoticeSettings settings;
    settings.quietHours = true;
    settings.quietFrom = QTime(0, 0);
    settings.quietTo = QTime(23, 59);
    Shown shown;
    auto r = router(shown, settings);
    r->showNewItems(found(1, 2), QStringLiteral("a"));
    r->showNewItems(found(2, 1), QStringLiteral("b"));
    const int changes = shown.countChanges;
    r->alertDeleted(1);
    QCOMPARE(r->counts().total(), 1);
    QCOMPARE(shown.countChanges, changes + 1);
    QCOMPARE(r->counts().tooltip(QStringLiteral("Q")), QStringLiteral("Q\n1 new item(s) in 1 alert(s)"));
    r->alertDeleted(7); // never counted: nothing to tell
    QCOMPARE(shown.countChanges, changes + 1);
    // Forces the summary during quiet hours, to show that the deleted alert has left what was held
    // too.
    r->tellSummaryIfDue(true);
    QCOMPARE(shown.own.size(), 1);
    QVERIFY(!shown.own.first().contains(QStringLiteral("Alert 1")));
    QVERIFY(shown.own.first().contains(QStringLiteral("Alert 2")));
}

void NoticeRouterTest::quietNightOfTheClocksGoingBackEndsOnce()
{
    // Berlin, 26 to 27 October 2030: at 03:00 the clocks go back to 02:00.
    NoticeSettings settings;
    settings.quietHours = true;
    settings.quietFrom = QTime(22, 0);
    // 02:30 comes twice this night. The first time ends the quiet hours, but from the second 02:00
    // the wall clock is again before 02:30. Comparing clock times alone would start a second quiet
    // span and tell a second summary.
    settings.quietTo = QTime(2, 30);
    const QTimeZone berlin("Europe/Berlin");
    m_now = QDateTime(QDate(2030, 10, 26), QTime(21, 50), berlin);
    Shown shown;
    auto r = router(shown, settings);
    int summaries = 0;
    // Ten-minute steps through the night, each with an error notice.
    for (int step = 0; step < 40; ++step, m_now = m_now.addSecs(600)) {
        // The first notice, at 21:50, comes before quiet hours. The ISO text carries the offset
        // from UTC, which is what tells the two 02:10 notices apart below.
        r->showNotice(QStringLiteral("notice at ") + m_now.toString(Qt::ISODate));
        // Taken after the notice is shown, so only what tellSummaryIfDue() adds is searched for
        // the summary's words.
        const qsizetype before = shown.own.size();
        r->tellSummaryIfDue();
        for (qsizetype i = before; i < shown.own.size(); ++i)
            summaries += shown.own.at(i).contains(QStringLiteral("While it was quiet")) ? 1 : 0;
    }
    QCOMPARE(summaries, 1);
    // The second 02:00 to 03:00 told its notices as they came.
    QVERIFY(shown.own.contains(QStringLiteral("notice at 2030-10-27T02:10:00+01:00")));
    // At the first 02:10, still on summer time, it was quiet, so that notice went into the summary
    // and was not shown by itself.
    QVERIFY(!shown.own.contains(QStringLiteral("notice at 2030-10-27T02:10:00+02:00")));
}

// The fallback column says whether the desktop notice carries markup for the own window to show if
// the desktop service fails. With both targets on, a fallback would show the same notice there
// twice.
void NoticeRouterTest::ownWindowShowsANoticeOnce_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("desktop: the own window when the service fails") << int(NoticeTarget::Desktop) << true;
    QTest::newRow("both: shown there already") << int(NoticeTarget::Both) << false;
}

void NoticeRouterTest::ownWindowShowsANoticeOnce()
{
    QFETCH(int, target);
    QFETCH(bool, fallback);
    NoticeSettings settings;
    settings.target = static_cast<NoticeTarget>(target);
    Shown shown;
    auto r = router(shown, settings);
    r->showNotice(QStringLiteral("<b>Error</b>"), 5);
    QCOMPARE(shown.desktopNotices.size(), 1);
    QCOMPARE(shown.desktopNotices.first().fallbackMarkup.isEmpty(), !fallback);
    // A click on the desktop's notice opens the alert the notice is about.
    QCOMPARE(shown.desktopNotices.first().alertId, 5);

    // The totals warning after new items waits behind their notice.
    r->showNewItems(found(5, 2), QStringLiteral("two new"));
    r->showNotice(QStringLiteral("more than 100"), 5, NoticeRouter::Placement::FollowUp);
    // The own window got three calls: the error, the new items and the follow-up, and only the
    // last goes behind. With the desktop alone as target the own outlet is not called, so there is
    // nothing to compare.
    if (target == int(NoticeTarget::Both))
        QCOMPARE(shown.behind, (QList<bool>{false, false, true}));
}

// Uses a list of its own, since the shared one may hold notices of earlier tests. Of 130 entries
// the oldest 30, numbers 0 to 29, drop out, and the rest stay with the oldest first.
void NoticeRouterTest::recentKeepsTheLastHundred()
{
    RecentNotices recent;
    for (int i = 0; i < 130; ++i)
        recent.add(m_now.addSecs(i), QStringLiteral("notice %1").arg(i));
    QCOMPARE(recent.entries().size(), RecentNotices::kKept);
    QCOMPARE(recent.entries().first().markup, QStringLiteral("notice 30"));
    QCOMPARE(recent.entries().last().markup, QStringLiteral("notice 129"));
    QCOMPARE(recent.entries().last().at, m_now.addSecs(129));
}

void NoticeRouterTest::newItemsAreForwardedWhenOn()
{
    QHttpServer server;
    QList<QByteArray> bodies;
    // The server answers from this thread's event loop while the test waits below, so the list
    // needs no lock.
    server.route(QStringLiteral("/hook"), [&](const QHttpServerRequest& request) {
        bodies << request.body();
        return QHttpServerResponse(QByteArrayLiteral("ok"));
    });
    // No port is asked for, so the system picks a free one and the address is built from it.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    NoticeSettings settings;
    settings.forwardToAddress = true;
    settings.forwardAddress = QStringLiteral("http://127.0.0.1:%1/hook").arg(port);
    Shown shown;
    auto r = router(shown, settings);
    // The spy is set up before the notice goes out, so a delivery cannot be missed.
    QSignalSpy delivered(&m_forwarder, &Forwarder::delivered);
    r->showNewItems(found(4, 1), QStringLiteral("one new"));
    // Only new items are forwarded.
    r->showNotice(QStringLiteral("an error"));
    QVERIFY(delivered.wait(5000));
    QCOMPARE(bodies.size(), 1);
    // Matches the posted JSON as text, so it also depends on there being no blank after the colon.
    QVERIFY(bodies.first().contains("\"alert\":\"Alert 4\""));
    // The item's page comes from the page maker set in router(): alert 4's first item has the id 4
    // * 100 + 0 = 400.
    QVERIFY(bodies.first().contains("https://items.example/400"));
}

QUORVEL_TEST_MAIN(NoticeRouterTest)
#include "tst_notice_router.moc"

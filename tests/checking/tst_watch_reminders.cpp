// Reminders of watched auctions with a clock the test sets: once, the alert's
// minutes before the end, with the price only when a check saw it lately,
// not again after a restart, again when watched anew; ended watches go.
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertFilters.h"
#include "checking/LocalTime.h"
#include "checking/WatchReminders.h"
#include "checking/WatchedItems.h"
#include "notices/NoticeTexts.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kEnd = QStringLiteral("01/03/2024 12:00:00");

QDateTime at(const QString& localText)
{
    return *parseLocalTime(localText);
}

WatchedItem watched(qint32 alertId, const QString& id, const QString& localEnd)
{
    WatchedItem item;
    item.alertId = alertId;
    item.itemId = id;
    item.title = QStringLiteral("Lot <b>%1</b> & co").arg(id);
    item.localEndTime = localEnd;
    item.price = QStringLiteral("12.50");
    item.currency = QStringLiteral("USD");
    return item;
}

} // namespace

class WatchRemindersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemplateDatabase> m_db;
    qint32 m_alert = 0;
    QDateTime m_now;

    // Reminders made on the test's clock.
    std::unique_ptr<WatchReminders> reminders()
    {
        auto made = std::make_unique<WatchReminders>();
        made->setClock([this] { return m_now; });
        return made;
    }

    QList<WatchReminder> lookAt(WatchReminders& reminders, const QString& now)
    {
        m_now = at(now);
        QList<WatchReminder> told;
        const QMetaObject::Connection connection = connect(&reminders, &WatchReminders::reminderDue, this,
                                                           [&told](const WatchReminder& r) { told << r; });
        reminders.look();
        disconnect(connection);
        return told;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TemplateDatabase>();
        QVERIFY(m_db->isOpen());
        QVERIFY(ensureAlertFiltersTable() && ensureWatchedItemsTable());
        AlertFields fields;
        fields.name = QStringLiteral("Lenses");
        fields.playSound = true;
        m_alert = insertAlert(fields);
        QVERIFY(m_alert > 0);
    }
    void cleanup() { m_db.reset(); }

    void remindsOnceTheAlertsMinutesBeforeTheEnd_data()
    {
        QTest::addColumn<int>("minutes"); // 0: the default
        QTest::addColumn<QStringList>("looks"); // local times, in order
        QTest::addColumn<QList<int>>("told"); // reminders told at each look
        QTest::newRow("default ten minutes")
            << 0
            << QStringList{"01/03/2024 11:40:00", "01/03/2024 11:49:59", "01/03/2024 11:50:00", "01/03/2024 11:55:00"}
            << QList<int>{0, 0, 1, 0};
        QTest::newRow("thirty minutes") << 30 << QStringList{"01/03/2024 11:29:00", "01/03/2024 11:30:00"}
                                        << QList<int>{0, 1};
        QTest::newRow("late but running")
            << 5 << QStringList{"01/03/2024 11:59:30", "01/03/2024 11:59:45"} << QList<int>{1, 0};
        QTest::newRow("ended unseen") << 10 << QStringList{"01/03/2024 12:00:00", "01/03/2024 12:00:01"}
                                      << QList<int>{0, 0};
    }

    void remindsOnceTheAlertsMinutesBeforeTheEnd()
    {
        QFETCH(int, minutes);
        QFETCH(QStringList, looks);
        QFETCH(QList<int>, told);
        if (minutes > 0) {
            AlertFilters filters;
            filters.reminderMinutes = minutes;
            QVERIFY(saveAlertFilters(m_alert, filters));
        }
        QVERIFY(watchItem(watched(m_alert, "901", kEnd)));
        const auto made = reminders();
        for (int i = 0; i < looks.size(); ++i)
            QCOMPARE(lookAt(*made, looks.at(i)).size(), told.at(i));
    }

    void thePriceIsToldOnlyWhenSeenLately_data()
    {
        QTest::addColumn<QString>("seen"); // empty: no check saw it
        QTest::addColumn<bool>("fresh");
        QTest::newRow("never seen") << "" << false;
        QTest::newRow("two minutes before") << "01/03/2024 11:48:00" << true;
        QTest::newRow("ten minutes before") << "01/03/2024 11:40:00" << true;
        QTest::newRow("eleven minutes before") << "01/03/2024 11:39:00" << false;
    }

    void thePriceIsToldOnlyWhenSeenLately()
    {
        QFETCH(QString, seen);
        QFETCH(bool, fresh);
        WatchedItem item = watched(m_alert, "902", kEnd);
        if (!seen.isEmpty())
            item.priceSeenAt = at(seen);
        QVERIFY(watchItem(item));
        const auto made = reminders();
        const QList<WatchReminder> told = lookAt(*made, QStringLiteral("01/03/2024 11:50:00"));
        QCOMPARE(told.size(), 1);
        const WatchReminder& reminder = told.first();
        QCOMPARE(reminder.priceFresh, fresh);
        QCOMPARE(reminder.alertName, QStringLiteral("Lenses"));
        QCOMPARE(reminder.minutesLeft, 10);
        QVERIFY(reminder.playSound);
        const QString line = QStringLiteral("Ends in 10 minutes, at 01/03/2024 12:00:00")
                             + (fresh ? QStringLiteral(", now 12.50 USD") : QString());
        QCOMPARE(reminderLine(reminder), line);
        const QString markup = reminderNotice(reminder);
        QVERIFY(markup.contains(QStringLiteral("Ending soon: Lenses")));
        // The title comes from the marketplace: never markup of its own.
        QVERIFY(markup.contains(QStringLiteral("Lot &lt;b&gt;902&lt;/b&gt; &amp; co")));
        QVERIFY(markup.contains(QStringLiteral("<ahref=\"%1\">").arg(m_alert)));
    }

    void aRestartDoesNotRemindAgain()
    {
        QVERIFY(watchItem(watched(m_alert, "903", kEnd)));
        QCOMPARE(lookAt(*reminders(), QStringLiteral("01/03/2024 11:51:00")).size(), 1);
        // A new run of the program, the same database.
        QCOMPARE(lookAt(*reminders(), QStringLiteral("01/03/2024 11:52:00")).size(), 0);
        // Watched anew: reminded anew.
        QVERIFY(watchItem(watched(m_alert, "903", kEnd)));
        QCOMPARE(lookAt(*reminders(), QStringLiteral("01/03/2024 11:53:00")).size(), 1);
    }

    void endedWatchesGoAndTheTimerStops()
    {
        QVERIFY(watchItem(watched(m_alert, "904", kEnd)));
        const auto made = reminders();
        lookAt(*made, QStringLiteral("01/03/2024 12:00:05"));
        QVERIFY(watchedItems().isEmpty());
        QVERIFY(!made->nextLook().isValid());
    }

    void theTimerWakesForTheNextReminder_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("next");
        // The reminder falls due at 11:50:00; the timer sleeps a minute at most.
        QTest::newRow("within the minute") << "01/03/2024 11:49:30"
                                           << "01/03/2024 11:50:00";
        QTest::newRow("an hour before") << "01/03/2024 10:50:00"
                                        << "01/03/2024 10:51:00";
        QTest::newRow("after the reminder") << "01/03/2024 11:55:00"
                                            << "01/03/2024 11:56:00";
    }

    void theTimerWakesForTheNextReminder()
    {
        QFETCH(QString, now);
        QFETCH(QString, next);
        QVERIFY(watchItem(watched(m_alert, "905", kEnd)));
        const auto made = reminders();
        lookAt(*made, now);
        QCOMPARE(made->nextLook(), at(next));
    }

    void aWatchMadeWhileRunningIsLookedAt()
    {
        const auto made = reminders();
        m_now = at(QStringLiteral("01/03/2024 11:55:00"));
        QSignalSpy told(made.get(), &WatchReminders::reminderDue);
        QVERIFY(watchItem(watched(m_alert, "906", kEnd)));
        QTRY_COMPARE(told.size(), 1);
    }
};

QUORVEL_TEST_MAIN(WatchRemindersTest)
#include "tst_watch_reminders.moc"

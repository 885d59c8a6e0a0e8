// An alert list that cannot be read from the database must say so: an empty
// list would look as if the user's alerts were gone.
#include "PaneFixture.h"
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "storage/SqlQuery.h"

#include <QTest>
#include <QTreeWidget>

using namespace quorvel;

class TestAlertListUnreadable : public QObject
{
    Q_OBJECT
private slots:
    void failedLoadIsToldAndKeepsTheRows();
};

void TestAlertListUnreadable::failedLoadIsToldAndKeepsTheRows()
{
    test::TemplateDatabase database;
    QVERIFY(database.isOpen());
    test::insertAlert(QStringLiteral("Lamps"), QStringLiteral("lamp"));
    test::insertAlert(QStringLiteral("Tools"), QStringLiteral("drill"));
    // Stands ready before the pane exists, because an error box is modal and would otherwise hold
    // up the test. It is destroyed after the pane, as locals go in reverse order.
    test::ModalWatcher watcher;
    AlertsPane pane;
    // This load succeeds and provides the rows that the failing one must keep.
    pane.loadAlertList();
    auto* list = pane.findChild<QTreeWidget*>(QStringLiteral("lvAlerts"));
    QCOMPARE(test::rowNames(list), (QStringList{QStringLiteral("Lamps"), QStringLiteral("Tools")}));
    QVERIFY(watcher.messages.isEmpty());

    SqlQuery query;
    // With the table renamed, the database stays open but the next load's query fails.
    sqlExec(query, QStringLiteral("ALTER TABLE alerts RENAME TO alerts_gone"));
    QVERIFY(!query.failed());
    pane.loadAlertList();

    QCOMPARE(watcher.messages.size(), 1);
    QCOMPARE(watcher.messages.first().icon, QMessageBox::Critical);
    QVERIFY2(watcher.messages.first().text.startsWith(
                 QStringLiteral("Error!\nThe alert list could not be read from the database:\n")),
             qPrintable(watcher.messages.first().text));
    // The fixed lead says "alert list", which does not contain "alerts", so the match has to come
    // from the database's error text behind it.
    QVERIFY2(watcher.messages.first().text.contains(QStringLiteral("alerts")),
             qPrintable(watcher.messages.first().text));
    QCOMPARE(test::rowNames(list), (QStringList{QStringLiteral("Lamps"), QStringLiteral("Tools")}));
}

QUORVEL_TEST_GUI_MAIN(TestAlertListUnreadable)
#include "tst_alertlist_unreadable.moc"

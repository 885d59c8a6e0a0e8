// "Watched auctions": the watched items soonest ending first with their
// alert and last price, the item page opened by Enter, a watch ended by
// Delete, and a watch made elsewhere shown while the window is open.
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/WatchedItems.h"
#include "results/WatchedWindow.h"

#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Without a price the currency stays empty as well, so that the price cell is blank and shows no
// lone "USD".
WatchedItem watched(qint32 alertId, const QString& id, const QString& localEnd, const QString& price = {})
{
    WatchedItem item;
    item.alertId = alertId;
    item.itemId = id;
    item.title = QStringLiteral("Lot ") + id;
    item.localEndTime = localEnd;
    item.price = price;
    item.currency = price.isEmpty() ? QString() : QStringLiteral("USD");
    return item;
}

// One string per row in the order shown, cells joined by bars. An empty last cell leaves a bar at
// the end, as in "Lot 220|Clocks|".
QStringList rowsOf(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << row->text(column);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class WatchedWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemplateDatabase> m_db;
    qint32 m_lenses = 0;
    qint32 m_clocks = 0;
    QList<QUrl> m_opened;
    std::unique_ptr<WatchedWindow> m_window;

private slots:
    void init()
    {
        // Must come first: the calls below take no database argument and need an open one with the
        // table in place.
        m_db = std::make_unique<TemplateDatabase>();
        QVERIFY(m_db->isOpen());
        QVERIFY(ensureWatchedItemsTable());
        m_lenses = insertAlert(QStringLiteral("Lenses"));
        m_clocks = insertAlert(QStringLiteral("Clocks"));
        // The item that ends last is stored first, so a list in order of storing would not match
        // the expected one.
        QVERIFY(watchItem(watched(m_lenses, "110", "02/03/2024 09:00:00", "40.00")));
        QVERIFY(watchItem(watched(m_clocks, "220", "01/03/2024 18:30:00")));
        QVERIFY(watchItem(watched(m_lenses, "330", "01/03/2024 12:00:00", "7.25")));
        m_opened.clear();
        // Made after the three watches, so they test the first filling of the list; later changes
        // are left to the single tests.
        m_window = std::make_unique<WatchedWindow>();
        m_window->setUrlOpener([this](const QUrl& address) {
            m_opened << address;
            return true;
        });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window goes first, so it never outlives the database it reads from.
        m_window.reset();
        m_db.reset();
    }

    void listsSoonestEndingFirst()
    {
        QCOMPARE(rowsOf(m_window->list()),
                 (QStringList{"01/03/2024 12:00:00|Lot 330|Lenses|7.25 USD", "01/03/2024 18:30:00|Lot 220|Clocks|",
                              "02/03/2024 09:00:00|Lot 110|Lenses|40.00 USD"}));
        // A row is current from the start, so the keys work without a click.
        QCOMPARE(m_window->list()->currentIndex().row(), 0);
    }

    void enterOpensTheItemPage()
    {
        // Row 1 is Lot 220, second by end time.
        m_window->list()->setCurrentItem(m_window->list()->topLevelItem(1));
        QTest::keyClick(m_window->list(), Qt::Key_Return);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened.first().toString().contains(QStringLiteral("220")));
    }

    void deleteEndsTheWatch()
    {
        // Row 0 is Lot 330, watched for Lenses.
        m_window->list()->setCurrentItem(m_window->list()->topLevelItem(0));
        QTest::keyClick(m_window->list(), Qt::Key_Delete);
        // Tried repeatedly, because the list may be refreshed only once events are processed.
        QTRY_COMPARE(m_window->list()->topLevelItemCount(), 2);
        // Only the chosen watch ends; the other item of the same alert stays.
        QCOMPARE(watchedItemIds(m_lenses), QSet<QString>{"110"});
        // The next row becomes the current one, for the next Delete.
        QCOMPARE(m_window->list()->currentItem()->text(1), QStringLiteral("Lot 220"));
    }

    void followsWatchesMadeElsewhere()
    {
        // Goes past the window straight to the stored watches. It ends at 10:00, before Lot 330 at
        // 12:00, so it must appear at the top and not at the end.
        QVERIFY(watchItem(watched(m_clocks, "440", "01/03/2024 10:00:00")));
        QTRY_COMPARE(m_window->list()->topLevelItemCount(), 4);
        QCOMPARE(m_window->list()->topLevelItem(0)->text(1), QStringLiteral("Lot 440"));
        // Each item is paired with the alert it was watched for, as a watch is ended by both
        // together.
        for (const auto& [alert, item] : {std::pair{m_lenses, "110"}, std::pair{m_clocks, "220"},
                                          std::pair{m_lenses, "330"}, std::pair{m_clocks, "440"}})
            unwatchItem(alert, QString::fromLatin1(item));
        // With no watch left the label takes the place of the list. It is found by its object
        // name, so renaming it in the window breaks this test.
        QTRY_VERIFY(m_window->findChild<QLabel*>(QStringLiteral("lblNoneWatched"))->isVisible());
        QVERIFY(!m_window->list()->isVisible());
    }
};

QUORVEL_TEST_GUI_MAIN(WatchedWindowTest)
#include "tst_watched_window.moc"

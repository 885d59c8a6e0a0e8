// The results of an alert that keeps the lots' details: the rows carry
// them, the grid's Seller, Location and Condition columns show them once
// the user asks for them (and remember it), sort by them, mark relisted
// lots, and watch auctions from the grid.
#include "ResultsFixture.h"
#include "TempHome.h"
#include "checking/ItemDetails.h"
#include "checking/WatchListSignals.h"
#include "checking/WatchedItems.h"
#include "results/ResultsCsv.h"
#include "results/ResultsGrid.h"
#include "results/ResultsQuery.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;
using quorvel::test::localTimeText;
using quorvel::test::StoredResult;

namespace {

// Every stored or expected time here is an offset from this fixed moment, so no result depends on
// the hour the test runs.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

// Feedback, postal code, listing type and shipping are the same in each result, so the tests can
// spell out texts such as "(1,532, 99.4 %)". The type "Chinese" is what makes a row an auction
// that can be watched; a test that needs a fixed-price lot overwrites it.
ItemDetails detailsOf(const QString& seller, const QString& conditionId, const QString& conditionName,
                      const QString& country)
{
    ItemDetails d;
    d.seller = seller;
    d.feedbackScore = QStringLiteral("1532");
    d.positivePercent = QStringLiteral("99.4");
    d.country = country;
    d.postalCode = QStringLiteral("752**");
    d.conditionId = conditionId;
    d.conditionName = conditionName;
    d.listingType = QStringLiteral("Chinese");
    d.shippingCost = QStringLiteral("7.50");
    d.shippingCurrency = QStringLiteral("USD");
    return d;
}

// The row is filled by position, so a member added to or moved within ResultRow shifts these
// values silently wherever the types still fit. The members set by name afterwards do not depend
// on that order.
ResultRow rowOf(const QString& id, const ItemDetails& details)
{
    ResultRow row{id,
                  {},
                  QStringLiteral("Lot ") + id,
                  QStringLiteral("0"),
                  QStringLiteral("9.99"),
                  {},
                  "USD",
                  QStringLiteral("seen"),
                  {},
                  60,
                  {},
                  {}};
    // The watch test looks its entry up again with watchedItemIds(1), so the row has to belong to
    // alert 1.
    row.alertId = 1;
    row.localEndTime = localTimeText(kNow.addSecs(3600));
    row.details = details;
    return row;
}

// Reads the display texts from top to bottom in the model's present order, so a test can compare a
// whole column after a sort. Hidden columns are read as well, because the model is asked and not
// the view.
QStringList column(const ResultsGrid& grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        texts << grid.model()->index(r, column).data().toString();
    return texts;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test, so each one starts with its own
// database and cannot rely on rows another test stored.
class TestResultsGridDetails : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ResultsDatabase> m_db;

private slots:
    // The details and watch tables are created here because the tests write to them directly. A
    // failed check in init() makes Qt Test skip the test body.
    void init()
    {
        m_db = std::make_unique<test::ResultsDatabase>();
        QVERIFY(m_db->isOpen());
        QVERIFY(ensureItemDetailsTable() && ensureWatchedItemsTable());
    }
    void cleanup() { m_db.reset(); }

    // Follows two lots from the database through loadKeptResults() to the grid texts and the
    // export. Lot 11 is plain; lot 12 is relisted and watched, so each mark is seen both set and
    // unset.
    void theRowsCarryTheirDetailsAndWatches()
    {
        for (const char* id : {"11", "12"}) {
            StoredResult stored;
            stored.itemId = QLatin1String(id);
            stored.localStartTime = localTimeText(kNow.addSecs(-3600));
            stored.localEndTime = localTimeText(kNow.addSecs(600));
            QVERIFY(m_db->insert(stored));
        }
        storeItemDetails(1, QStringLiteral("11"), detailsOf("Bulk.Deals-247", "1000", "Brand New", "US"),
                         QStringLiteral("2024-03-09T12:00:00.000Z"), QStringLiteral("TOKEN"));
        ItemDetails relist = detailsOf("Bulk.Deals-247", "3000", "Used", "CN");
        // The origin time lies weeks before the stored start, and it is what makes lot 12 count as
        // relisted. Lot 11 has no origin time and stays unmarked.
        relist.originTime = QStringLiteral("2024-02-01T12:00:00.000Z");
        storeItemDetails(1, QStringLiteral("12"), relist, QStringLiteral("2024-03-09T12:00:00.000Z"),
                         QStringLiteral("TOKEN"));
        WatchedItem watched;
        watched.alertId = 1;
        watched.itemId = QStringLiteral("12");
        watched.localEndTime = localTimeText(kNow.addSecs(600));
        QVERIFY(watchItem(watched));

        // Both lots end at the same moment, and the checks below expect them in the order they
        // were stored: 11 at index 0, 12 at index 1.
        const std::vector<ResultRow> rows = loadKeptResults(1, false, 86400, kNow);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].details.conditionName, QStringLiteral("Brand New"));
        QVERIFY(!rows[0].relisted && !rows[0].watched);
        QVERIFY(rows[1].relisted && rows[1].watched);
        QCOMPARE(rows[1].localEndTime, localTimeText(kNow.addSecs(600)));
        // mid() takes everything from the Seller column to the end, so a column added after
        // Condition fails here. The stored "1532" gets its thousands separator for display.
        QCOMPARE(gridCellTexts(rows[1]).mid(ResultsModel::kSeller),
                 (QStringList{"Bulk.Deals-247 (1,532, 99.4 %)", "CN 752**", "Used"}));
        // The export carries them.
        const QList<QStringList> records = resultsCsvRecords(rows);
        // Cells are found by their header text, so the export's columns may move. A renamed header
        // gives index -1, which at() does not accept.
        const QStringList header = records.first();
        const QStringList second = records.at(2);
        QCOMPARE(second.at(header.indexOf("Seller")), QStringLiteral("Bulk.Deals-247"));
        // The export keeps the bare "1532" where the grid shows "1,532".
        QCOMPARE(second.at(header.indexOf("Seller Feedback")), QStringLiteral("1532"));
        QCOMPARE(second.at(header.indexOf("Country")), QStringLiteral("CN"));
        QCOMPARE(second.at(header.indexOf("Condition ID")), QStringLiteral("3000"));
        QCOMPARE(second.at(header.indexOf("Shipping Cost")), QStringLiteral("7.50"));
        QCOMPARE(second.at(header.indexOf("Relisted")), QStringLiteral("yes"));
        QCOMPARE(records.at(1).at(header.indexOf("Relisted")), QString());
    }

    // The choice is followed over several grids: one sets it, a newly built one reads it, and a
    // third sees it taken back. The first loop needs a start with no remembered choice, and the
    // test ends with Condition hidden again.
    void theOptionalColumnsAreShownWhenAskedAndRemembered()
    {
        ResultsGrid grid;
        for (const int c : {ResultsModel::kSeller, ResultsModel::kLocation, ResultsModel::kCondition})
            QVERIFY(grid.isColumnHidden(c));
        grid.showRows({rowOf("21", detailsOf("mega_lots_usa", "1000", "New/Factory Sealed", "US"))});
        // The cell has its text while the column is still hidden, so showing the column needs no
        // new load.
        QCOMPARE(column(grid, ResultsModel::kCondition), QStringList{"New/Factory Sealed"});
        grid.showOptionalColumn(ResultsModel::kCondition, true);
        QVERIFY(!grid.isColumnHidden(ResultsModel::kCondition));
        ResultsGrid again;
        QVERIFY(!again.isColumnHidden(ResultsModel::kCondition));
        QVERIFY(again.isColumnHidden(ResultsModel::kSeller));
        again.showOptionalColumn(ResultsModel::kCondition, false);
        QVERIFY(ResultsGrid().isColumnHidden(ResultsModel::kCondition));
        // The columns of the results as they always were cannot be hidden so.
        again.showOptionalColumn(ResultsModel::kTitle, false);
        QVERIFY(!again.isColumnHidden(ResultsModel::kTitle));
    }

    void theNewColumnsSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // Conditions by id: New before Used before For parts, whatever the names.
        QTest::newRow("condition") << int(ResultsModel::kCondition) << QStringList{"32", "31", "33"};
        // A comparison that minds letter case would put "Mega_Lots" before "bulk-deals", since
        // capitals come first in the character table, and give 32, 33, 31.
        QTest::newRow("seller, letter case aside") << int(ResultsModel::kSeller) << QStringList{"33", "32", "31"};
        QTest::newRow("location") << int(ResultsModel::kLocation) << QStringList{"32", "33", "31"};
    }

    void theNewColumnsSort()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        ResultsGrid grid;
        // Sorted by name the conditions would run 32, 33, 31, with "For parts" before "Used".
        // Sorted by id, 1000, 3000 and 7000 give 32, 31, 33, so the two rules can be told apart.
        grid.showRows({rowOf("31", detailsOf("zeta.lots", "3000", "Used", "US")),
                       rowOf("32", detailsOf("Mega_Lots", "1000", "Brand New", "CN")),
                       rowOf("33", detailsOf("bulk-deals", "7000", "For parts or not working", "GB"))});
        grid.resultsModel()->sort(column, Qt::AscendingOrder);
        // The leading :: is needed because QFETCH has declared a local int named column that hides
        // the function.
        QCOMPARE(::column(grid, ResultsModel::kItemId), order);
    }

    // The mark is an icon and a tooltip on the Item ID cell. The second row, with empty details
    // and no mark, shows that neither appears by default.
    void aRelistedLotIsMarked()
    {
        ResultsGrid grid;
        ResultRow relisted = rowOf("41", detailsOf("mega_lots_usa", "1000", "New", "US"));
        relisted.relisted = true;
        grid.showRows({relisted, rowOf("42", {})});
        const QModelIndex marked = grid.model()->index(0, ResultsModel::kItemId);
        QVERIFY(!marked.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(marked.data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Relisted")));
        QVERIFY(grid.model()->index(1, ResultsModel::kItemId).data(Qt::DecorationRole).isNull());
        // A row of an alert without details shows the columns empty.
        QCOMPARE(grid.model()->index(1, ResultsModel::kSeller).data().toString(), QString());
    }

    // Asks for a watch on both rows and expects one entry, since the fixed-price lot is refused
    // without an error or a signal.
    void onlyAnAuctionIsWatchedFromTheGrid()
    {
        ResultsGrid grid;
        ResultRow fixedPrice = rowOf("52", detailsOf("mega_lots_usa", "1000", "New", "US"));
        fixedPrice.details.listingType = QStringLiteral("FixedPriceItem");
        fixedPrice.buyItNowPrice = QStringLiteral("20.00");
        grid.showRows({rowOf("51", detailsOf("mega_lots_usa", "1000", "New", "US")), fixedPrice});
        // Sorting by id settles that row 0 is lot 51 and row 1 is lot 52, which the row numbers
        // below depend on.
        grid.resultsModel()->sort(ResultsModel::kItemId, Qt::AscendingOrder);
        QSignalSpy changed(&WatchListSignals::instance(), &WatchListSignals::changed);
        grid.setRowWatched(0, true);
        grid.setRowWatched(1, true);
        QCOMPARE(watchedItemIds(1), QSet<QString>{"51"});
        // One signal for two calls: the refused row announces no change.
        QCOMPARE(changed.size(), 1);
        QVERIFY(grid.resultsModel()->resultAt(0)->watched);
        const WatchedItem watched = watchedItems().first();
        QCOMPARE(watched.title, QStringLiteral("Lot 51"));
        // The watch takes over the row's title and end time, here 13:00, an hour after kNow.
        QCOMPARE(watched.localEndTime, localTimeText(kNow.addSecs(3600)));
        grid.setRowWatched(0, false);
        QVERIFY(watchedItemIds(1).isEmpty());
        QVERIFY(!grid.resultsModel()->resultAt(0)->watched);
    }
};

QUORVEL_TEST_GUI_MAIN(TestResultsGridDetails)
#include "tst_resultsgrid_details.moc"

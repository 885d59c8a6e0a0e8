/*
 * Drives a real results panel in a shown window against a test database: rows are stored, a load
 * is started, and the grid, the labels, the written page and the web view are checked. Loads
 * finish later through the event loop, so most tests wait for resultsShown before they look. The
 * database and data folder serve the whole run, while init() empties them and builds a new window
 * and panel for each test. A fixed clock and a recording link opener take the place of the real
 * ones, and delays are shortened where a test waits for the web engine to start or go.
 */
#include "ResultsFixture.h"
#include "WebEngineTestMain.h"
#include "alerts/AlertRecord.h"
#include "base/ProgramWide.h"
#include "results/ResultsGrid.h"
#include "results/ResultsPanel.h"
#include "results/ResultsText.h"
#include "results/ResultsViewPages.h"
#include "results/TitleLinkDelegate.h"
#include "storage/SqlQuery.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <optional>

using namespace quorvel;
using quorvel::test::localTimeText;
using quorvel::test::StoredResult;

namespace {

// The panel's clock is set to this moment, so a lot's distance in seconds is exactly the offset
// given to result().
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));
const QString kResetName = QStringLiteral(
    "<FONT face=\"Tahoma\"><b>Results for the alert:</b> None selected.</FONT><br>");

// The label for a count with nothing hidden. When results are hidden the label holds more text,
// which the hiding test checks for itself.
QString countLabel(int count)
{
    return QStringLiteral("<P align=\"right\"><FONT face=\"Tahoma\"><B>Number of results:</B> ")
           + QString::number(count) + QStringLiteral("</FONT></P>");
}

// The build puts the templates beside the program.
QString templateFolder()
{
    return qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QLatin1Char('/');
}

// A lot that ends endOffset seconds after kNow, or before it when negative, and started two hours
// earlier. The alert is left at the default, which the loads of alert 1 find; tests with other
// alerts set alertId themselves.
StoredResult result(const QString& id, int endOffset, const QString& price = QStringLiteral("10.00"))
{
    StoredResult stored;
    stored.itemId = id;
    stored.localStartTime = localTimeText(kNow.addSecs(-7200));
    stored.localEndTime = localTimeText(kNow.addSecs(endOffset));
    stored.price = price;
    stored.pageAddress = QStringLiteral("http://127.0.0.1/itm/") + id;
    stored.title = QStringLiteral("Title ") + id;
    return stored;
}

// Loads alert 1's results into the panel and waits until they are on view.
bool loadShown(ResultsPanel* panel, int searchType, int timeWindow, const std::optional<QString>& alertName)
{
    // The spy has to exist before the load starts, and the signal has to come from the event loop
    // afterwards: wait() counts just the signals that arrive while it runs. Asking for exactly one
    // also catches a load that reports twice.
    QSignalSpy shown(panel, &ResultsPanel::resultsShown);
    if (alertName)
        panel->loadResults(QStringLiteral("1"), searchType, timeWindow, *alertName);
    else
        panel->loadResults(QStringLiteral("1"), searchType, timeWindow);
    return shown.wait(10000) && shown.size() == 1;
}

} // namespace

// The window owns the panel, so m_panel is valid from init() until cleanup() destroys the window.
// m_opened collects the addresses the panel wanted to open.
class TestResultsPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restingState();
    void widestValuesFitTheirColumns_data();
    void widestValuesFitTheirColumns();
    void resetAfterLoadEmptiesThePage();
    void loadShowsRowsInsideTheWindow();
    void buyItNowVariant();
    void nothingInsideTheWindow();
    void emptyItemIdRowIsOverwritten();
    void highlightFollowsItsRow_data();
    void highlightFollowsItsRow();
    void headerClickSortsNumbersAsNumbers();
    void endingColumnSortsThroughTimer4();
    void missingTemplate();
    void pageIsWrittenAndShown();
    void titleLinkOpensItemLinkOnce();
    void alertNameComesFromTheEditor();
    void tableInFrontStartsNoEngine();
    void hiddenWindowReleasesThePageEngine();
    void briefHideKeepsThePage();
    void pageResetWhileReleasedStaysEmpty();
    void quickLoadsShowOnlyTheLast();
    void resetDropsALoadUnderWay();
    void engineWarmsUpOnlyOnScreen();
    void hiddenResultStaysHiddenAcrossChecks();
    void markAllSeenLeavesNoneNew();

private:
    // The grid is found by its object name, so renaming the widget breaks nearly every test here.
    QTableView* grid() const { return m_panel->findChild<QTableView*>(QStringLiteral("sgResults")); }
    QString header(int column) const { return grid()->model()->headerData(column, Qt::Horizontal).toString(); }
    // An unhighlighted cell returns no brush, and the default one has the style Qt::NoBrush, which
    // is what the tests compare with.
    QBrush background(int row, int column) const
    {
        return grid()->model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>();
    }
    int rowCount() const { return grid()->model()->rowCount(); }
    QString cell(int row, int column) const;
    QStringList column(int column) const;
    void clickHeader(int section);
    void clickTitle(int row, Qt::MouseButton button = Qt::LeftButton, bool twice = false);
    bool insert(std::initializer_list<StoredResult> rows);

    std::unique_ptr<test::ResultsDatabase> m_db;
    QTemporaryDir m_dataFolder;
    std::unique_ptr<QWidget> m_window;
    ResultsPanel* m_panel = nullptr;
    QList<QUrl> m_opened;
};

// The database, data folder and template name are set once for all tests. programWide is shared by
// the whole program, so a test that changes it has to put it back.
void TestResultsPanel::initTestCase()
{
    qputenv("QUORVEL_AFFILIATE_HOST", "127.0.0.1:9");
    qputenv("QUORVEL_CAMPAIGN_ID", "777");
    m_db = std::make_unique<test::ResultsDatabase>();
    QVERIFY(m_db->isOpen());
    programWide.dataFolder = m_dataFolder.path() + QLatin1Char('/');
    programWide.templateFile = QStringLiteral("_mytmpf.dat");
    // Without it every load would stop at the error box.
    QVERIFY2(QFile::exists(templateFolder() + programWide.templateFile), "run through ctest");
}

// Clears what the last test left before the new panel exists. data.html is removed so that a test
// asking whether it was written sees its own load and not an earlier one.
void TestResultsPanel::init()
{
    m_db->clear();
    m_opened.clear();
    QFile::remove(programWide.dataFolder + QStringLiteral("data.html"));
    m_window = std::make_unique<QWidget>();
    m_panel = new ResultsPanel(m_window.get());
    m_panel->setTemplateFolder(templateFolder());
    m_panel->setClock([] { return kNow; });
    // Addresses are recorded instead of being sent to a browser, and returning true reports them
    // as opened.
    m_panel->setUrlOpener([this](const QUrl& address) {
        m_opened.append(address);
        return true;
    });
    m_window->resize(1000, 400);
    m_window->show();
    // The clicks and the isVisible() checks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestResultsPanel::cleanup()
{
    m_window.reset();
}

QString TestResultsPanel::cell(int row, int column) const
{
    return grid()->model()->index(row, column).data().toString();
}

QStringList TestResultsPanel::column(int column) const
{
    QStringList texts;
    for (int row = 0; row < rowCount(); ++row)
        texts << cell(row, column);
    return texts;
}

// Clicks the middle of the section, away from its edges, where a press would start to resize the
// column. The position is relative to the viewport, so a scrolled header works too.
void TestResultsPanel::clickHeader(int section)
{
    QHeaderView* header = grid()->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Aims 12 pixels in from the left edge to land on the title's text, since the rest of the cell is
// no link.
void TestResultsPanel::clickTitle(int row, Qt::MouseButton button, bool twice)
{
    const QRect cellRect = grid()->visualRect(grid()->model()->index(row, ResultsModel::kTitle));
    const QPoint onText(cellRect.left() + 12, cellRect.center().y());
    QTest::mouseClick(grid()->viewport(), button, {}, onText);
    if (twice) {
        // A real double click: the second press arrives as a double click,
        // followed by its release.
        QTest::mouseDClick(grid()->viewport(), button, {}, onText);
        QTest::mouseRelease(grid()->viewport(), button, {}, onText);
    }
}

// Stores the rows in the order given, which the tests of the written page rely on, and stops at
// the first one that fails.
bool TestResultsPanel::insert(std::initializer_list<StoredResult> rows)
{
    for (const StoredResult& row : rows) {
        if (!m_db->insert(row))
            return false;
    }
    return true;
}

// The panel as it stands before any load. Later tests compare with the same state after a reset.
void TestResultsPanel::restingState()
{
    QTableView* sg = grid();
    QVERIFY(sg);
    // The seven columns as ever, and the optional ones after them, hidden.
    QCOMPARE(sg->model()->columnCount(), 10);
    // An empty grid keeps one blank row. A row count of 1 therefore does not tell an empty grid
    // from a single result, so tests also read the Item ID cell.
    QCOMPARE(rowCount(), 1);
    const QStringList optional{" Seller ", " Location ", " Condition "};
    for (int c = ResultsModel::kSeller; c <= ResultsModel::kCondition; ++c) {
        QCOMPARE(header(c), optional.at(c - ResultsModel::kSeller));
        QVERIFY(sg->isColumnHidden(c));
    }
    const QStringList headers{
        " Item ID ", " Auction Title ", " Bid Count ", " Current Price ", " Buy Now ", " Started ", " "};
    // Item ID and Bid Count have exactly these widths. For the price, buy-now and time columns
    // they are lower bounds, as those may grow with the font; the title stretches and the distance
    // is hidden.
    const QList<int> widths{100, 375, 76, 90, 73, 73, 100};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(header(c), headers.at(c));
        QCOMPARE(cell(0, c), QString());
        if (c == ResultsModel::kItemId || c == ResultsModel::kBids)
            QCOMPARE(sg->columnWidth(c), widths.at(c));
        else if (c != ResultsModel::kTitle && c != ResultsModel::kDistance)
            QVERIFY(sg->columnWidth(c) >= widths.at(c));
    }
    QVERIFY(sg->isColumnHidden(ResultsModel::kDistance));
    QCOMPARE(sg->horizontalHeader()->sectionResizeMode(ResultsModel::kTitle), QHeaderView::Stretch);
    QCOMPARE(sg->horizontalHeader()->sectionResizeMode(ResultsModel::kPrice), QHeaderView::Interactive);
    QCOMPARE(sg->verticalHeader()->defaultSectionSize(), 21);
    QCOMPARE(sg->font().pixelSize(), 11);
    QVERIFY(sg->horizontalHeader()->font().bold());
    QCOMPARE(sg->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(sg->palette().color(QPalette::Highlight), QColor(255, 250, 215));

    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text(), kResetName);
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(0));
    const auto* tabs = m_panel->findChild<QTabWidget*>();
    QCOMPARE(tabs->tabText(0), QStringLiteral(" Table View "));
    QCOMPARE(tabs->tabText(1), QStringLiteral(" Text + Image View "));
    // No web engine until a page is shown.
    QVERIFY(!m_panel->findChild<QWebEngineView*>());
    // With no page to show, bringing its tab to the front must not start the web engine either.
    m_panel->showPageTab();
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!m_panel->findChild<QWebEngineView*>());
}

void TestResultsPanel::widestValuesFitTheirColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("sample");
    QTest::newRow("current price") << int(ResultsModel::kPrice) << "$1069.50 USD";
    QTest::newRow("buy now") << int(ResultsModel::kBuyNow) << "$1069.50 USD";
    QTest::newRow("ending") << int(ResultsModel::kElapsed) << "163h 44m 20s";
}

// Asks the style how much room the sample needs, so the check follows the font and margins in use
// and not a fixed number of pixels.
void TestResultsPanel::widestValuesFitTheirColumns()
{
    QFETCH(int, column);
    QFETCH(QString, sample);
    // What the cell would draw in the grid's own face, margins included.
    QStyleOptionViewItem option;
    option.initFrom(grid());
    option.font = grid()->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.text = sample;
    // Without this flag the style leaves the text out of the size and every width would pass.
    option.features = QStyleOptionViewItem::HasDisplay;
    const QSize needed = grid()->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid());
    QVERIFY2(grid()->columnWidth(column) >= needed.width(),
             qPrintable(QStringLiteral("%1 < %2").arg(grid()->columnWidth(column)).arg(needed.width())));
}

// The smallest window takes lots less than 300 seconds away: 299 is in, 300 is out. Lot 103 ended
// 30 seconds ago and still counts, with its distance taken without the sign.
void TestResultsPanel::loadShowsRowsInsideTheWindow()
{
    StoredResult gbp = result(QStringLiteral("104"), 120, QStringLiteral("3.20"));
    gbp.currency = QStringLiteral("GBP");
    gbp.buyItNowPrice = QStringLiteral("5.00");
    gbp.bidCount = QStringLiteral("11");
    QVERIFY(insert({result(QStringLiteral("101"), 299), result(QStringLiteral("102"), 300),
                    result(QStringLiteral("103"), -30), gbp}));

    QVERIFY(loadShown(m_panel, kAllAuctions, 0, QStringLiteral("Pens")));

    QCOMPARE(header(ResultsModel::kElapsed), QStringLiteral(" Ending "));
    // Sorted by distance, nearest first; 102 lies on the window's edge.
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"103", "104", "101"}));
    // The times are the distances split up: 120 is "2m 0s" and 299 is "4m 59s". The hidden column
    // keeps the bare seconds.
    QCOMPARE(column(ResultsModel::kElapsed), (QStringList{"30s", "2m 0s", "4m 59s"}));
    QCOMPARE(column(ResultsModel::kDistance), (QStringList{"30", "120", "299"}));
    QCOMPARE(cell(1, ResultsModel::kPrice), QStringLiteral("\u00A33.20 GBP"));
    QCOMPARE(cell(1, ResultsModel::kBuyNow), QStringLiteral("\u00A35.00 GBP"));
    QCOMPARE(cell(1, ResultsModel::kBids), QStringLiteral("11"));
    QCOMPARE(cell(0, ResultsModel::kPrice), QStringLiteral("$10.00 USD"));
    QCOMPARE(cell(0, ResultsModel::kBuyNow), QString());
    QCOMPARE(cell(0, ResultsModel::kTitle), QStringLiteral("Title 103"));
    QVERIFY(grid()->isColumnHidden(ResultsModel::kDistance));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(3));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text(),
             QStringLiteral("<FONT face=\"Tahoma\"><b>Results for the alert:</b> Pens</FONT><br>"));

    // A reset forgets the rows and the labels.
    m_panel->resetResults();
    // After the reset the grid is back to its one blank row and the time column to its resting
    // title.
    QCOMPARE(rowCount(), 1);
    QCOMPARE(cell(0, ResultsModel::kItemId), QString());
    QCOMPARE(header(ResultsModel::kElapsed), QStringLiteral(" Started "));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(0));
}

// For this search type the distance is counted from the start and a buy-now price is required. Lot
// 201 started 500 seconds ago and is shown, 203 at 600 seconds is too old, and 202 is recent but
// has no such price.
void TestResultsPanel::buyItNowVariant()
{
    // The end lies far outside the window, so the lot appears only if its start is what counts.
    StoredResult listed = result(QStringLiteral("201"), 999999);
    listed.localStartTime = localTimeText(kNow.addSecs(-500));
    listed.buyItNowPrice = QStringLiteral("30.00");
    StoredResult auctionOnly = result(QStringLiteral("202"), 60);
    auctionOnly.localStartTime = localTimeText(kNow.addSecs(-100));
    StoredResult tooOld = listed;
    tooOld.itemId = QStringLiteral("203");
    tooOld.localStartTime = localTimeText(kNow.addSecs(-600));
    QVERIFY(insert({listed, auctionOnly, tooOld}));

    QVERIFY(loadShown(m_panel, kBuyItNow, 1, QStringLiteral("Lots")));

    QCOMPARE(header(ResultsModel::kElapsed), QStringLiteral(" Started "));
    QCOMPARE(column(ResultsModel::kItemId), QStringList{"201"});
    // 500 seconds are 8 x 60 + 20.
    QCOMPARE(cell(0, ResultsModel::kElapsed), QStringLiteral("8m 20s"));
    QCOMPARE(cell(0, ResultsModel::kBuyNow), QStringLiteral("$30.00 USD"));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(1));
}

// The same two lots, 4000 seconds before and after kNow, are loaded with a window that leaves both
// out and then with one that takes both in.
void TestResultsPanel::nothingInsideTheWindow()
{
    QVERIFY(insert({result(QStringLiteral("301"), 4000), result(QStringLiteral("302"), -4000)}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 3, QStringLiteral("Empty")));
    QCOMPARE(rowCount(), 1);
    QCOMPARE(cell(0, ResultsModel::kItemId), QString());
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(0));
    // Stored for the alert but outside the window: the count is of shown rows.
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Empty")));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(2));
}

// Three lots are stored and counted, and the page has three rows, but the grid shows two, because
// the row without an id is taken by the next lot. The label and the grid's row count can therefore
// differ.
void TestResultsPanel::emptyItemIdRowIsOverwritten()
{
    StoredResult noId = result(QString(), 10);
    // The lot without an id is new and the others are not, so a highlight left over from it would
    // show up on the row that 403 takes.
    noId.status = QStringLiteral("new");
    QVERIFY(insert({result(QStringLiteral("401"), 20), noId, result(QStringLiteral("403"), 30)}));

    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Ids")));

    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"401", "403"}));
    // The row shows 403 and 403's state: not new.
    for (int c = 0; c < ResultsModel::kColumnCount; ++c)
        QCOMPARE(background(1, c).style(), Qt::NoBrush);
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(3));
    QFile page(programWide.dataFolder + QStringLiteral("data.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll().count("<tr class=\"itemrow\">"), 3);
}

void TestResultsPanel::highlightFollowsItsRow_data()
{
    QTest::addColumn<int>("sortSection");
    QTest::newRow("item id") << int(ResultsModel::kItemId);
    QTest::newRow("title") << int(ResultsModel::kTitle);
    QTest::newRow("price") << int(ResultsModel::kPrice);
}

// The highlight has to belong to the lot and not to the row number. Sorted by price, lot 502 is
// first at 1.00 after one click and last after the second, and the colour must go with it.
void TestResultsPanel::highlightFollowsItsRow()
{
    QFETCH(int, sortSection);
    StoredResult fresh = result(QStringLiteral("502"), 50, QStringLiteral("1.00"));
    fresh.status = QStringLiteral("new");
    StoredResult upperCase = result(QStringLiteral("503"), 10, QStringLiteral("9.00"));
    // The status is compared with letter case, so "NEW" does not highlight the row.
    upperCase.status = QStringLiteral("NEW");
    QVERIFY(insert({result(QStringLiteral("501"), 40, QStringLiteral("5.00")), fresh, upperCase}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("New")));

    // The first click sorts upwards, the second on the same header downwards.
    for (const bool again : {false, true}) {
        clickHeader(sortSection);
        const QStringList before = column(sortSection);
        QVERIFY2(before != QStringList(), again ? "second click" : "first click");
        for (int row = 0; row < rowCount(); ++row) {
            const bool isNew = cell(row, ResultsModel::kItemId) == QLatin1String("502");
            // The whole row has to agree, the hidden columns included.
            for (int c = 0; c < ResultsModel::kColumnCount; ++c) {
                const QBrush brush = background(row, c);
                QCOMPARE(brush.style() != Qt::NoBrush, isNew);
                if (isNew)
                    QCOMPARE(brush.color(), ResultsModel::kNewRowColour);
            }
        }
    }
}

// The prices are chosen so that text order would be wrong: as text "$10.00" comes before "$2.00".
// The currency plays no part, so 100.00 in pounds follows 10.00 in dollars on the amount alone.
void TestResultsPanel::headerClickSortsNumbersAsNumbers()
{
    StoredResult pounds = result(QStringLiteral("9"), 10, QStringLiteral("100.00"));
    pounds.currency = QStringLiteral("GBP");
    pounds.buyItNowPrice = QStringLiteral("120.00");
    StoredResult withBuyNow = result(QStringLiteral("10"), 20, QStringLiteral("2.00"));
    withBuyNow.buyItNowPrice = QStringLiteral("9.99");
    QVERIFY(insert({result(QStringLiteral("1000"), 30, QStringLiteral("9.50")), pounds, withBuyNow,
                    result(QStringLiteral("200"), 40, QStringLiteral("10.00"))}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Numbers")));
    auto* sg = qobject_cast<ResultsGrid*>(grid());

    clickHeader(ResultsModel::kPrice);
    QCOMPARE(column(ResultsModel::kPrice), (QStringList{"$2.00 USD", "$9.50 USD", "$10.00 USD", "\u00A3100.00 GBP"}));
    QCOMPARE(sg->horizontalHeader()->sortIndicatorSection(), int(ResultsModel::kPrice));
    QCOMPARE(sg->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(ResultsModel::kPrice);
    QCOMPARE(column(ResultsModel::kPrice), (QStringList{"\u00A3100.00 GBP", "$10.00 USD", "$9.50 USD", "$2.00 USD"}));
    QCOMPARE(sg->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(ResultsModel::kItemId);
    // As text "1000" would come before "200" and "9" would be last.
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"9", "10", "200", "1000"}));

    clickHeader(ResultsModel::kBuyNow);
    // Lots without a buy-now price sort below every amount, so they come first going upwards.
    QCOMPARE(column(ResultsModel::kBuyNow), (QStringList{"", "", "$9.99 USD", "\u00A3120.00 GBP"}));
}

// Follows a click on the time column: the header changes at once, the rows move when Timer4 runs
// out, and they are then ordered by the seconds in the hidden column.
void TestResultsPanel::endingColumnSortsThroughTimer4()
{
    // Prices and end times rise together, so sorting by price downwards gives the exact reverse of
    // the order by time. That makes it visible whether the delayed sort has run.
    QVERIFY(insert({result(QStringLiteral("601"), 7200, QStringLiteral("3")),
                    result(QStringLiteral("602"), 59, QStringLiteral("1")),
                    result(QStringLiteral("603"), 600, QStringLiteral("2"))}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Times")));
    auto* timer = m_panel->findChild<QTimer*>(QStringLiteral("Timer4"));
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 150);
    QVERIFY(!timer->isActive());
    // A load already sorts by time, so the order has to be changed by another column before a
    // click on this one can show anything.
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"602", "603", "601"}));

    clickHeader(ResultsModel::kPrice);
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"602", "603", "601"}));
    clickHeader(ResultsModel::kPrice); // the same header again: descending
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"601", "603", "602"}));

    clickHeader(ResultsModel::kElapsed);
    // Never by the text ("1h 0m 0s" < "59s" < "10m 0s" as text), only later.
    QVERIFY(timer->isActive());
    // The rows still stand as the price sort left them, since the timer has just been started.
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"601", "603", "602"}));
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"602", "603", "601"}));
    QVERIFY(grid()->isColumnHidden(ResultsModel::kDistance));
    QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), int(ResultsModel::kElapsed));

    // A second click turns the direction round: 7200, 600, 59 seconds.
    clickHeader(ResultsModel::kElapsed);
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"601", "603", "602"}));

    // A load keeps the direction the user chose.
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Times")));
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"601", "603", "602"}));
}

// With no template the load ends in an error box: nothing is shown, no page is written and the
// labels return to rest.
void TestResultsPanel::missingTemplate()
{
    QVERIFY(insert({result(QStringLiteral("701"), 10)}));
    QTemporaryDir empty;
    m_panel->setTemplateFolder(empty.path() + QLatin1Char('/'));

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box blocks loadResults() until it is closed. The timer is therefore queued before the
    // call and fires inside the box's own event loop, where it notes the text and closes it.
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    m_panel->loadResults(QStringLiteral("1"), kAllAuctions, 6, QStringLiteral("Broken"));

    // The box has come and gone by the time loadResults() returns, so there is no signal to wait
    // for.
    QCOMPARE(shown, QStringLiteral("Unable to locate template file, reinstall!"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(rowCount(), 1);
    QCOMPARE(cell(0, ResultsModel::kItemId), QString());
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text(), kResetName);
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(0));
    QVERIFY(!QFile::exists(programWide.dataFolder + QStringLiteral("data.html")));
}

// The view is kept and hidden behind the empty panel, not destroyed, which is why the same pointer
// is used again after the second load.
void TestResultsPanel::resetAfterLoadEmptiesThePage()
{
    QVERIFY(insert({result(QStringLiteral("851"), 10)}));
    // The page's tab has to be in front, or the load would create no view to look at.
    m_panel->showPageTab();
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Deleted soon")));
    auto* view = m_panel->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    QVERIFY(view);
    QVERIFY(view->isVisible());

    // The open alert is deleted: its items leave the page as well as the grid.
    m_panel->resetResults();
    QVERIFY(!view->isVisible());
    const auto* empty = m_panel->findChild<QWidget*>(QStringLiteral("pnlEmptyPage"));
    QVERIFY(empty && empty->isVisible());

    // The next load shows its page again.
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Again")));
    QVERIFY(view->isVisible());
    QVERIFY(!empty->isVisible());
}

void TestResultsPanel::pageIsWrittenAndShown()
{
    StoredResult markup = result(QStringLiteral("801"), 10);
    // The markup in the title must reach the page as text.
    markup.title = QStringLiteral("<b>Bold</b> lot");
    QVERIFY(insert({result(QStringLiteral("802"), 90), markup}));

    m_panel->showPageTab();
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Page")));
    // The first page starts the web engine; the load finishes later.
    auto* view = m_panel->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    QVERIFY(view);
    // The spy can be made this late because the load's end is reported through the event loop,
    // which does not run between here and the wait below.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);

    // The file is complete by the time resultsShown arrives, so it can be read without waiting for
    // the web engine.
    QFile file(programWide.dataFolder + QStringLiteral("data.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // Rows in stored order, not the grid's.
    QVERIFY(page.indexOf(QStringLiteral("ext=802")) < page.indexOf(QStringLiteral("ext=801")));
    QVERIFY(page.contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; lot")));
    QVERIFY(page.contains(QStringLiteral("Content-Security-Policy")));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    // The view shows the first of its pages, served from memory.
    QCOMPARE(view->url(), ResultsViewPages::pageAddress(1));
    // Loading the panel's own page must not be taken for a click on a link.
    QVERIFY(m_opened.isEmpty());
}

// A click on the title's text opens the address itemLink() makes from the id, which is not the
// page address held in the link role. The stored address still decides whether the title is a link
// at all.
void TestResultsPanel::titleLinkOpensItemLinkOnce()
{
    StoredResult scripted = result(QStringLiteral("902"), 20);
    // This address is no web address, so the title of 902 must be plain text.
    scripted.pageAddress = QStringLiteral("javascript:alert(1)");
    QVERIFY(insert({result(QStringLiteral("901"), 10), scripted}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Links")));
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"901", "902"}));
    QCOMPARE(grid()->model()->index(0, ResultsModel::kTitle).data(TitleLinkDelegate::kLinkRole).toString(),
             QStringLiteral("http://127.0.0.1/itm/901"));

    clickTitle(0);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(itemLink(QStringLiteral("901")))});

    // A double click opens it once more, not twice, and the next click opens
    // it again; other buttons do nothing.
    m_opened.clear();
    // Click, double click and release arrive one after another, and the double click must not
    // count as another click on the link.
    clickTitle(0, Qt::LeftButton, true);
    QCOMPARE(m_opened.size(), 1);
    clickTitle(0);
    QCOMPARE(m_opened.size(), 2);
    clickTitle(0, Qt::RightButton);
    QCOMPARE(m_opened.size(), 2);

    // Beyond the end of the title the cell is no link.
    m_opened.clear();
    // The window is 1000 pixels wide and the title column stretches, so a short title ends well
    // before the right edge of its cell.
    const QRect titleCell = grid()->visualRect(grid()->model()->index(0, ResultsModel::kTitle));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(titleCell.right() - 3, titleCell.center().y()));
    QVERIFY(m_opened.isEmpty());

    // An item address that is no web address is no link.
    QVERIFY(grid()->model()->index(1, ResultsModel::kTitle).data(TitleLinkDelegate::kLinkRole).isNull());
    clickTitle(1);
    QVERIFY(m_opened.isEmpty());
}

// Without a name the panel takes it from the label lbAlertname in its window, and it has to be
// escaped, because the heading is rich text. No lots are stored, so this also shows that an empty
// load reports itself.
void TestResultsPanel::alertNameComesFromTheEditor()
{
    auto* name = new QLabel(QStringLiteral("Tools & <parts>"), m_window.get());
    name->setObjectName(QStringLiteral("lbAlertname"));
    name->hide();
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, std::nullopt));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text(),
             QStringLiteral("<FONT face=\"Tahoma\"><b>Results for the alert:</b> "
                            "Tools &amp; &lt;parts&gt;</FONT><br>"));
}

namespace {

// Resident kilobytes of the web engine's program code in this process.
qint64 engineCodeResidentKb()
{
    // Gives -1 where the file cannot be opened. It lists each memory mapping of the process as a
    // header line followed by lines such as "Rss:".
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    bool engineCode = false;
    // Read in one go, since files under /proc report a size of 0 and cannot be looped over until
    // their end.
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A header's first field is an address range without a colon at the end. Its second field
        // holds the rights and its sixth the file, so engineCode stays set for just the lines of
        // an executable mapping of the engine's library.
        if (!fields.constFirst().endsWith(':'))
            engineCode = fields.size() >= 6 && fields.at(1) == "r-xp" && fields.at(5).contains("libQt6WebEngineCore");
        else if (engineCode && fields.constFirst() == "Rss:")
            total += fields.value(1).toLongLong();
    }
    return total;
}

bool processRuns(qint64 pid)
{
    // A process id of 0 means the page has no renderer, so it does not count as running.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Loads a page into the panel's view and waits for it; the view, or null.
QWebEngineView* loadedView(ResultsPanel* panel, const QString& alertName)
{
    // The tab comes first, as the view is created only while the page is in front. Any step that
    // fails gives null, which the callers check for.
    panel->showPageTab();
    if (!loadShown(panel, kAllAuctions, 6, alertName))
        return nullptr;
    QWebEngineView* view = panel->pageView();
    if (!view)
        return nullptr;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    return loaded.wait(20000) && loaded.first().first().toBool() ? view : nullptr;
}

} // namespace

// Loading behind the table tab writes the page file but leaves the costly web engine alone until
// someone looks at the page.
void TestResultsPanel::tableInFrontStartsNoEngine()
{
    QVERIFY(insert({result(QStringLiteral("941"), 10)}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 6, QStringLiteral("Table first")));
    QCOMPARE(rowCount(), 1);
    QVERIFY(QFile::exists(programWide.dataFolder + QStringLiteral("data.html")));
    QVERIFY(!m_panel->pageView());

    // The page's tab to the front: the page is drawn then.
    m_panel->showPageTab();
    QWebEngineView* view = m_panel->pageView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(view->url(), ResultsViewPages::pageAddress(1));
}

// Once the window has been hidden for the release delay, the view and its renderer go and the
// engine's code leaves memory. Showing the window builds a new view with the same page.
void TestResultsPanel::hiddenWindowReleasesThePageEngine()
{
    QVERIFY(insert({result(QStringLiteral("951"), 10), result(QStringLiteral("952"), 20)}));
    m_panel->setReleaseDelay(50);
    // A QPointer turns null when the view is destroyed, which is how the release is noticed below.
    QPointer<QWebEngineView> view = loadedView(m_panel, QStringLiteral("Tray"));
    QVERIFY(view);
    // Noted while the page still exists, since the number cannot be asked for once it has gone.
    const qint64 renderer = view->page()->renderProcessPid();
    QVERIFY(processRuns(renderer));
    const qint64 codeShown = engineCodeResidentKb();

    // In the tray for a while: no view, no page, no renderer process, and
    // the engine's code the page ran no longer held in memory.
    m_window->hide();
    QTRY_VERIFY(view.isNull());
    // Half is the limit and not zero, because other parts of the engine may keep some of its code
    // in use.
    QVERIFY2(engineCodeResidentKb() < codeShown / 2,
             qPrintable(QStringLiteral("%1 KB of %2 KB").arg(engineCodeResidentKb()).arg(codeShown)));
    QVERIFY(!m_panel->pageView());
    // The renderer is a process of its own and ends some time after its page, hence the long wait.
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(renderer), 20000);

    // Shown again: the same page.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QWebEngineView* again = m_panel->pageView();
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QSignalSpy loaded(again, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(again->url(), ResultsViewPages::pageAddress(1));
}

// The release delay is left at its default here, and 100 milliseconds are too short for it to run
// out. The same view object must still be there, without a new page load.
void TestResultsPanel::briefHideKeepsThePage()
{
    QVERIFY(insert({result(QStringLiteral("961"), 10)}));
    QPointer<QWebEngineView> view = loadedView(m_panel, QStringLiteral("Brief"));
    QVERIFY(view);
    m_window->hide();
    QTest::qWait(100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_panel->pageView(), view.data());
    QVERIFY(view->isVisible());
}

// The released page is remembered so that it can come back, and a reset has to clear that memory
// as well. Otherwise the items of a deleted alert would return with the window.
void TestResultsPanel::pageResetWhileReleasedStaysEmpty()
{
    QVERIFY(insert({result(QStringLiteral("971"), 10)}));
    m_panel->setReleaseDelay(50);
    QPointer<QWebEngineView> view = loadedView(m_panel, QStringLiteral("Deleted in the tray"));
    QVERIFY(view);
    m_window->hide();
    QTRY_VERIFY(view.isNull());

    // The alert went while the window was hidden: no page of it comes back.
    m_panel->resetResults();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!m_panel->pageView());
    const auto* empty = m_panel->findChild<QWidget*>(QStringLiteral("pnlEmptyPage"));
    QVERIFY(empty && empty->isVisible());
}

void TestResultsPanel::quickLoadsShowOnlyTheLast()
{
    // Three alerts of different sizes, opened one after another as the arrow
    // keys run down the list: only the last is shown, once.
    for (int alert = 1; alert <= 3; ++alert) {
        // Alert 3 gets 600 lots with ids 30000 to 30599, the first digit being the alert. They end
        // 60 to 659 seconds after kNow, all inside the window loaded.
        for (int i = 0; i < alert * 200; ++i) {
            StoredResult row = result(QStringLiteral("%1%2").arg(alert).arg(i, 4, 10, QLatin1Char('0')), 60 + i);
            row.alertId = alert;
            QVERIFY(m_db->insert(row));
        }
    }
    // loadShown() cannot be used, as it would wait for each load, and here they have to overtake
    // one another.
    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);
    for (int alert = 1; alert <= 3; ++alert)
        m_panel->loadResults(QString::number(alert), kAllAuctions, 6, QStringLiteral("Alert %1").arg(alert));
    QVERIFY(shown.wait(10000));
    // Time for a late report of an earlier alert to show itself.
    QTest::qWait(300);
    QCOMPARE(shown.size(), 1);
    // The counts 200, 400 and 600 differ, so rows left or mixed in from an earlier alert would
    // show in the number alone.
    QCOMPARE(rowCount(), 600);
    QVERIFY(cell(0, ResultsModel::kItemId).startsWith(QLatin1Char('3')));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(600));
    QVERIFY(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text().contains(QStringLiteral("Alert 3")));
    // The page written is the last alert's too.
    QFile page(programWide.dataFolder + QStringLiteral("data.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    QVERIFY(text.contains("ext=30000"));
    // The page is written by the load too, so an overtaken load must not write its own over the
    // last one.
    QVERIFY(!text.contains("ext=10000"));
}

// Tries a reset with another load right behind it and then a reset with nothing after it. The lots
// belong to different alerts, so the id tells whose results arrived.
void TestResultsPanel::resetDropsALoadUnderWay()
{
    QVERIFY(insert({result(QStringLiteral("981"), 10)}));
    StoredResult other = result(QStringLiteral("982"), 10);
    other.alertId = 2;
    QVERIFY(m_db->insert(other));
    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);

    // The alert is deleted while its results are still being read: they
    // never appear. The next load shows its own, and only those.
    m_panel->loadResults(QStringLiteral("1"), kAllAuctions, 6, QStringLiteral("Deleted at once"));
    m_panel->resetResults();
    m_panel->loadResults(QStringLiteral("2"), kAllAuctions, 6, QStringLiteral("Next"));
    QVERIFY(shown.wait(10000));
    QTest::qWait(300);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(column(ResultsModel::kItemId), QStringList{QStringLiteral("982")});

    m_panel->loadResults(QStringLiteral("1"), kAllAuctions, 6, QStringLiteral("Deleted at once"));
    m_panel->resetResults();
    // No signal is expected, so there is nothing to wait for but time; the count must stay at the
    // 1 from the load before.
    QTest::qWait(500);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(cell(0, ResultsModel::kItemId), QString());
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel1"))->text(), kResetName);
}

void TestResultsPanel::engineWarmsUpOnlyOnScreen()
{
    // The waits of 300 milliseconds below are six times this delay, long enough for a warm-up at
    // the wrong moment to show itself.
    m_panel->setWarmUpDelay(50);
    // Started into the tray: nothing of the engine while hidden or minimised.
    m_window->hide();
    // Asked for while hidden, the warm-up is not lost: it takes place once the window is on
    // screen.
    m_panel->warmUpWebEngineWhenShown();
    QTest::qWait(300);
    // The profile is the sign that the engine's shared part has started; a page would need a view
    // as well.
    QVERIFY(!m_panel->findChild<QWebEngineProfile*>());
    m_window->showMinimized();
    QTest::qWait(300);
    QVERIFY(!m_panel->findChild<QWebEngineProfile*>());

    // On screen: its shared part starts, but no page and no renderer.
    m_window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_panel->findChild<QWebEngineProfile*>());
    QVERIFY(!m_panel->pageView());
    QVERIFY(!m_panel->findChild<QWebEnginePage*>());
}

// "Hide this result" from the grid's own context menu: the row goes, the
// header counts it, and a later check storing it again (refreshed or, after
// a sweep, anew) does not bring it back; "Show hidden results" does.
void TestResultsPanel::hiddenResultStaysHiddenAcrossChecks()
{
    // The ids are in the same order as the distances, so a missing lot leaves an obvious gap.
    QVERIFY(insert(
        {result(QStringLiteral("101"), 100), result(QStringLiteral("102"), 200), result(QStringLiteral("103"), 250)}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 0, QStringLiteral("Pens")));
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"101", "102", "103"}));

    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);
    bool menuSeen = false;
    // The menu blocks the emit below until it closes, so the timer is queued first and works on
    // the menu from inside its event loop. If another popup is open, or none, menuSeen stays false
    // and the test fails.
    QTimer::singleShot(0, this, [&menuSeen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String("mnuResults"))
            return;
        menuSeen = true;
        menu->findChild<QAction*>(QStringLiteral("actHideResult"))->trigger();
        menu->close();
    });
    // Emits the signal a right click would cause, at the position of row 1, which is lot 102.
    emit grid()->customContextMenuRequested(grid()->visualRect(grid()->model()->index(1, 1)).center());
    QVERIFY(menuSeen);
    QVERIFY(shown.wait(10000));
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"101", "103"}));
    QVERIFY(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text().contains(QStringLiteral("(1 hidden)")));

    // The next check refreshes the rows; one after it sweeps 102 and stores
    // it again as new.
    for (const char* status : {"seen", "new"}) {
        // Empties the stored results, so the hidden mark has to outlive the row it was set on.
        m_db->clear();
        StoredResult again = result(QStringLiteral("102"), 200);
        again.status = QString::fromLatin1(status);
        QVERIFY(insert({result(QStringLiteral("101"), 100), again, result(QStringLiteral("103"), 250)}));
        QVERIFY(loadShown(m_panel, kAllAuctions, 0, QStringLiteral("Pens")));
        QCOMPARE(column(ResultsModel::kItemId), (QStringList{"101", "103"}));
    }

    m_panel->showHiddenResults();
    QVERIFY(shown.wait(10000));
    QCOMPARE(column(ResultsModel::kItemId), (QStringList{"101", "102", "103"}));
    QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("HTMLabel2"))->text(), countLabel(3));
}

// Marking has to reach every lot of the open alert and no other: 201 loses its highlight, while
// 301 of alert 2 stays new in the database.
void TestResultsPanel::markAllSeenLeavesNoneNew()
{
    StoredResult fresh = result(QStringLiteral("201"), 100);
    fresh.status = QStringLiteral("new");
    StoredResult other = result(QStringLiteral("301"), 100);
    other.alertId = 2;
    other.status = QStringLiteral("new");
    QVERIFY(insert({fresh, result(QStringLiteral("202"), 150), other}));
    QVERIFY(loadShown(m_panel, kAllAuctions, 0, QStringLiteral("Pens")));
    QVERIFY(background(0, ResultsModel::kTitle).style() != Qt::NoBrush);

    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);
    QSignalSpy seen(m_panel, &ResultsPanel::allMarkedSeen);
    m_panel->markAllSeen();
    // The signal has already come when markAllSeen() returns and carries the alert's number. The
    // grid follows later, through a new load.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().first().toInt(), 1);
    QVERIFY(shown.wait(10000));
    QCOMPARE(background(0, ResultsModel::kTitle).style(), Qt::NoBrush);
    SqlQuery query;
    // Asks the database directly, because the panel shows just the open alert and could not tell
    // what happened to the other.
    sqlSelect(query, QStringLiteral("SELECT ebayid FROM auctions WHERE status='new'"));
    QCOMPARE(query.rowCount(), 1); // the other alert's stays new
    QCOMPARE(query.text(QStringLiteral("ebayid")), QStringLiteral("301"));
}

QUORVEL_TEST_WEBENGINE_MAIN(TestResultsPanel)
#include "tst_resultspanel.moc"

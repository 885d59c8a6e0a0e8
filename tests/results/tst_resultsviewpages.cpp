/*
 * Checks how a result list is cut into pages of a hundred rows and how the addresses inside those
 * pages are built and read back. Rows with predictable ids are made in memory and handed to a
 * ResultsViewPages, and the HTML it returns is searched with regular expressions, so no browser or
 * server takes part. The address tests call static functions and need no rows. Each data function
 * fills the table that the test of the same name fetches from, with 0 standing for "no page".
 */
#include "TempHome.h"
#include "results/ResultsPage.h"
#include "results/ResultsViewPages.h"

#include <QRegularExpression>
#include <QtTest>

using namespace quorvel;

namespace {

// The template holds neither a pager nor a content policy of its own, so either one found in a
// page's HTML was added by ResultsViewPages.
const QString kTemplate = QStringLiteral(
    "<html><head><title>r</title></head><body><table><tbody class=\"rows\">*webdata*</tbody></table></body></html>");

// Rows count from 1, so a row's number can be compared directly with the first and last columns of
// the test table. A count of 0 gives an empty list, not a null pointer.
std::shared_ptr<const std::vector<ResultRow>> rowsOf(int count)
{
    auto rows = std::make_shared<std::vector<ResultRow>>();
    for (int i = 1; i <= count; ++i) {
        ResultRow row;
        // A 9 and the row number padded to five digits: row 27 becomes 900027, row 5000 becomes
        // 905000. The fixed length is what the pattern in idsOn relies on.
        row.itemId = QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'));
        row.title = QStringLiteral("Lot ") + QString::number(i);
        // No scheme is given here, yet pagesLoadNothingFromTheWeb expects pictureSourceOf to
        // accept the address the page makes from it.
        row.picture = QStringLiteral("127.0.0.1:9/img/%1.jpg").arg(i);
        rows->push_back(row);
    }
    return rows;
}

// The item ids of the rows a page holds, in order.
QStringList idsOn(const QString& html)
{
    // The ampersand is matched in its escaped form because the id stands in a link inside HTML. A
    // row has to show this form exactly once, or the list of ids would differ in length from the
    // expected one.
    static const QRegularExpression item(QStringLiteral("ext=(9\\d{5})&amp;"));
    QStringList ids;
    for (auto match = item.globalMatch(html); match.hasNext();)
        ids << match.next().captured(1);
    return ids;
}

// Must stay the same formula as the item id in rowsOf, since expected ids are made here and actual
// ones there.
QString id(int i)
{
    return QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestResultsViewPages : public QObject
{
    Q_OBJECT
private slots:
    void pagesHoldTheirRowsInOrder_data();
    void pagesHoldTheirRowsInOrder();
    void pagerLinksNeighbours();
    void pagesLoadNothingFromTheWeb();
    void pageAddresses_data();
    void pageAddresses();
    void pictureAddressesComeBack_data();
    void pictureAddressesComeBack();
    void foreignAddressesAreNoPictures_data();
    void foreignAddressesAreNoPictures();
};

void TestResultsViewPages::pagesHoldTheirRowsInOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // The range 0 to -1 is empty, so no id is expected, but an empty list still has one page to
    // show.
    QTest::newRow("no rows") << 0 << 1 << 1 << 0 << -1;
    QTest::newRow("one row") << 1 << 1 << 1 << 1 << 1;
    QTest::newRow("a full page") << 100 << 1 << 1 << 1 << 100;
    // One row past a full page: page 2 starts at (2 - 1) * 100 + 1 = 101 and ends there too.
    QTest::newRow("one over") << 101 << 2 << 2 << 101 << 101;
    QTest::newRow("5,000, first") << 5000 << 50 << 1 << 1 << 100;
    // Page 27 starts at 26 * 100 + 1 = 2601 and ends at 27 * 100 = 2700.
    QTest::newRow("5,000, middle") << 5000 << 50 << 27 << 2601 << 2700;
    QTest::newRow("5,000, last") << 5000 << 50 << 50 << 4901 << 5000;
}

void TestResultsViewPages::pagesHoldTheirRowsInOrder()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, page);
    QFETCH(int, first);
    QFETCH(int, last);
    const ResultsViewPages view(kTemplate, rowsOf(rows));
    QCOMPARE(view.pageCount(), pages);
    const auto html = view.pageHtml(page);
    // Stops the test here when there is no page, as the lines below dereference the result.
    QVERIFY(html);
    QStringList expected;
    for (int i = first; i >= 1 && i <= last; ++i)
        expected << id(i);
    QCOMPARE(idsOn(*html), expected);
    // Pages are numbered from 1, so the numbers just outside both ends must give nothing instead
    // of the nearest page.
    QVERIFY(!view.pageHtml(0));
    QVERIFY(!view.pageHtml(pages + 1));
    QCOMPARE(html->contains(QStringLiteral("class=\"pager\"")), pages > 1);
}

void TestResultsViewPages::pagerLinksNeighbours()
{
    // 250 rows make three pages, the fewest that have a first, a middle and a last one.
    const ResultsViewPages view(kTemplate, rowsOf(250));
    // Turns each pager link into its rel and its address, such as "next quorvel-results:/page/2".
    // The pattern wants href directly followed by rel, so the order of the attributes matters.
    const auto links = [](const QString& html) {
        static const QRegularExpression link(QStringLiteral("href=\"(quorvel-results:/page/\\d+)\" rel=\"(\\w+)\""));
        QStringList found;
        for (auto match = link.globalMatch(html); match.hasNext();) {
            const auto next = match.next();
            found << next.captured(2) + QLatin1Char(' ') + next.captured(1);
        }
        return found;
    };
    // The pager stands above and below the rows.
    QCOMPARE(links(*view.pageHtml(1)), QStringList({QStringLiteral("next quorvel-results:/page/2"),
                                                    QStringLiteral("next quorvel-results:/page/2")}));
    // A middle page has a link each way, and the pager stands twice: 2 * 2 = 4.
    QCOMPARE(links(*view.pageHtml(2)).count(), 4);
    QVERIFY(links(*view.pageHtml(2)).contains(QStringLiteral("prev quorvel-results:/page/1")));
    QVERIFY(links(*view.pageHtml(2)).contains(QStringLiteral("next quorvel-results:/page/3")));
    QCOMPARE(links(*view.pageHtml(3)), QStringList({QStringLiteral("prev quorvel-results:/page/2"),
                                                    QStringLiteral("prev quorvel-results:/page/2")}));
    QVERIFY(view.pageHtml(2)->contains(QStringLiteral("101&ndash;200 of 250")));
    QVERIFY(ResultsViewPages(kTemplate, rowsOf(5000)).pageHtml(1)->contains(QStringLiteral("1&ndash;100 of 5,000")));
}

void TestResultsViewPages::pagesLoadNothingFromTheWeb()
{
    const QString html = *ResultsViewPages(kTemplate, rowsOf(3)).pageHtml(1);
    QVERIFY(html.contains(QStringLiteral("content=\"") + kViewPagePolicy + QLatin1Char('"')));
    // This also rules out https, which begins with the same letters.
    QVERIFY(!kViewPagePolicy.contains(QStringLiteral("http")));
    static const QRegularExpression source(QStringLiteral("<img src=\"([^\"]*)\""));
    int pictures = 0;
    for (auto match = source.globalMatch(html); match.hasNext(); ++pictures) {
        const QUrl address(match.next().captured(1));
        QCOMPARE(address.scheme(), kResultsScheme);
        QVERIFY(ResultsViewPages::pictureSourceOf(address));
    }
    // Without this count a page with no pictures at all would pass, because the loop would check
    // nothing.
    QCOMPARE(pictures, 3);
}

void TestResultsViewPages::pageAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("page"); // 0: none
    QTest::newRow("first") << QStringLiteral("quorvel-results:/page/1") << 1;
    QTest::newRow("fiftieth") << QStringLiteral("quorvel-results:/page/50") << 50;
    QTest::newRow("zero") << QStringLiteral("quorvel-results:/page/0") << 0;
    QTest::newRow("negative") << QStringLiteral("quorvel-results:/page/-2") << 0;
    QTest::newRow("not a number") << QStringLiteral("quorvel-results:/page/x") << 0;
    // The number alone would be valid; the query makes the address foreign.
    QTest::newRow("with a query") << QStringLiteral("quorvel-results:/page/2?a=b") << 0;
    QTest::newRow("a picture") << QStringLiteral("quorvel-results:/picture/aHR0cDovL2E") << 0;
    QTest::newRow("the web") << QStringLiteral("http://127.0.0.1/page/1") << 0;
    QTest::newRow("a file") << QStringLiteral("file:///page/1") << 0;
}

void TestResultsViewPages::pageAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, page);
    const auto number = ResultsViewPages::pageNumberOf(QUrl(address));
    // 0 can stand for "none" because no page has that number.
    QCOMPARE(number.value_or(0), page);
    if (page)
        QCOMPARE(ResultsViewPages::pageAddress(page), QUrl(address));
}

void TestResultsViewPages::pictureAddressesComeBack_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("plain") << QStringLiteral("http://127.0.0.1:8765/img/1.jpg");
    QTest::newRow("https") << QStringLiteral("https://i.example.com/images/g/AbC-dE_f/s-l140.jpg");
    // Quotes, an ampersand and a fragment would break an attribute or split the address if they
    // were put in unencoded.
    QTest::newRow("query and fragment") << QStringLiteral("http://a.example.com/p?x=1&y=\"2\"#top");
    QTest::newRow("not latin") << QStringLiteral("http://a.example.com/caf\u00e9/\u56fe.png");
}

void TestResultsViewPages::pictureAddressesComeBack()
{
    QFETCH(QString, source);
    const QString address = ResultsViewPages::pictureAddress(source);
    // Nothing in it needs escaping in an attribute.
    QCOMPARE(address.toHtmlEscaped(), address);
    const auto back = ResultsViewPages::pictureSourceOf(QUrl(address));
    QVERIFY(back);
    QCOMPARE(*back, QUrl(source));
}

void TestResultsViewPages::foreignAddressesAreNoPictures_data()
{
    QTest::addColumn<QString>("address");
    // Built by pictureAddress like a real picture's address, so pictureSourceOf has to judge the
    // source it decodes and not just the outer form.
    QTest::newRow("a file behind") << ResultsViewPages::pictureAddress(QStringLiteral("file:///etc/passwd"));
    QTest::newRow("a script behind") << ResultsViewPages::pictureAddress(QStringLiteral("javascript:alert(1)"));
    QTest::newRow("no host behind") << ResultsViewPages::pictureAddress(QStringLiteral("http:///x.jpg"));
    QTest::newRow("not base64") << QStringLiteral("quorvel-results:/picture/%%%");
    QTest::newRow("empty") << QStringLiteral("quorvel-results:/picture/");
    // The part behind the scheme is that of a good picture, so the scheme alone must lead to the
    // refusal.
    QTest::newRow("another scheme") << ResultsViewPages::pictureAddress(QStringLiteral("http://a/x.jpg"))
                                           .replace(kResultsScheme, QStringLiteral("other"));
    QTest::newRow("a page") << QStringLiteral("quorvel-results:/page/1");
}

void TestResultsViewPages::foreignAddressesAreNoPictures()
{
    QFETCH(QString, address);
    QVERIFY(!ResultsViewPages::pictureSourceOf(QUrl(address)));
}

QUORVEL_TEST_MAIN(TestResultsViewPages)
#include "tst_resultsviewpages.moc"

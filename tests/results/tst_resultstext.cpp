/*
 * Checks the texts, links and sort orders of the results, and the gate that decides what becomes
 * of an address the view wants to go to. Apart from the gate, the tests are tables of independent
 * rows. The link tests share two environment variables set in initTestCase, so a test that changes
 * them has to put them back. The gate test is one sequence on one object, where the outcome of a
 * step depends on the steps before it.
 */
#include "TempHome.h"
#include "results/CellSortKey.h"
#include "results/NavigationGate.h"
#include "results/ResultsText.h"
#include "results/ResultsViewPages.h"

#include <QtTest>

using namespace quorvel;

class TestResultsText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void formatElapsed_data();
    void formatElapsed();
    void currencySign_data();
    void currencySign();
    void itemLink_data();
    void itemLink();
    void itemLinkFollowsHostSettings();
    void webAddress_data();
    void webAddress();
    void numericOrder_data();
    void numericOrder();
    void textOrder_data();
    void textOrder();
    void navigationGate();
};

void TestResultsText::initTestCase()
{
    // These two values appear inside the links expected by itemLink_data, so they must be in place
    // before that test runs and change together with its table.
    qputenv("QUORVEL_AFFILIATE_HOST", "rover.example.test");
    qputenv("QUORVEL_CAMPAIGN_ID", "777");
}

void TestResultsText::formatElapsed_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0s";
    QTest::newRow("59") << 59 << "59s";
    // Units above the largest one needed are left out, but those below it are written even when
    // zero.
    QTest::newRow("one minute") << 60 << "1m 0s";
    QTest::newRow("just under an hour") << 3599 << "59m 59s";
    QTest::newRow("one hour") << 3600 << "1h 0m 0s";
    QTest::newRow("1h 2m 5s") << 3725 << "1h 2m 5s";
    // 86461 seconds are 24 full hours and 61 seconds, which gives 24h 1m 1s: hours are the largest
    // unit.
    QTest::newRow("hours are not folded into days") << 86400 + 61 << "24h 1m 1s";
    QTest::newRow("a day and an hour") << 90061 << "25h 1m 1s";
    // One second less than the Anytime window, so the longest distance a kept row can have: 6959
    // hours take 25052400 seconds, and the remaining 3599 are 59m 59s.
    QTest::newRow("anytime window") << 25055999 << "6959h 59m 59s";
}

void TestResultsText::formatElapsed()
{
    QFETCH(qint32, seconds);
    QFETCH(QString, text);
    QCOMPARE(quorvel::formatElapsed(seconds), text);
}

void TestResultsText::currencySign_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("sign");
    // Built from code points, so the expected signs do not depend on how this source file is
    // encoded.
    const QString pound(QChar(0x00A3));
    const QString euro(QChar(0x20AC));
    // The target "html" gives a numeric character reference, which shows correctly whatever
    // encoding the page is read in.
    QTest::newRow("USD html") << "USD"
                              << "html"
                              << "&#36;";
    QTest::newRow("AUD html") << "AUD"
                              << "html"
                              << "&#36;";
    QTest::newRow("CAD win") << "CAD"
                             << "win"
                             << "$";
    QTest::newRow("GBP html") << "GBP"
                              << "html"
                              << "&#163;";
    QTest::newRow("GBP win") << "GBP"
                             << "win" << pound;
    QTest::newRow("EUR html") << "EUR"
                              << "html"
                              << "&#8364;";
    QTest::newRow("EUR win") << "EUR"
                             << "win" << euro;
    // Codes are compared with their letter case: "gbp" is not "GBP" and gets the dollar sign, the
    // fallback for codes not recognised.
    QTest::newRow("lower-case code") << "gbp"
                                     << "html"
                                     << "&#36;";
    QTest::newRow("lower-case code, win") << "eur"
                                          << "win"
                                          << "$";
    QTest::newRow("unknown code") << "CHF"
                                  << "html"
                                  << "&#36;";
    // Even an empty code gives a sign rather than an empty text.
    QTest::newRow("empty code") << ""
                                << "win"
                                << "$";
    // "HTML" is not "html", so the plain character is returned. Any target other than the exact
    // lower-case word behaves this way, the empty one included.
    QTest::newRow("target compared exactly") << "GBP"
                                             << "HTML" << pound;
    QTest::newRow("empty target") << "EUR"
                                  << "" << euro;
}

void TestResultsText::currencySign()
{
    QFETCH(QString, code);
    QFETCH(QString, target);
    QFETCH(QString, sign);
    QCOMPARE(quorvel::currencySign(code, target), sign);
}

void TestResultsText::itemLink_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QString>("link");
    // The item id goes into the link twice, as ext and as item, and both places must agree.
    QTest::newRow("plain id") << "110123456789"
                              << "http://rover.example.test/rover/1/711-53200-19255-0/1?type=2&campid=777"
                                 "&toolid=10001&customid=&ext=110123456789&item=110123456789";
    // An empty id is not refused: the link is built in full with two empty values.
    QTest::newRow("empty id") << ""
                              << "http://rover.example.test/rover/1/711-53200-19255-0/1?type=2&campid=777"
                                 "&toolid=10001&customid=&ext=&item=";
    QTest::newRow("id encoded") << "12 34"
                                << "http://rover.example.test/rover/1/711-53200-19255-0/1?type=2&campid=777"
                                   "&toolid=10001&customid=&ext=12%2034&item=12%2034";
    // The & and = of the id are percent-encoded to %26 and %3D. Unencoded, the text would add a
    // second campid to the query.
    QTest::newRow("id cannot add keys") << "5&campid=1"
                                        << "http://rover.example.test/rover/1/711-53200-19255-0/1?type=2&campid=777"
                                           "&toolid=10001&customid=&ext=5%26campid%3D1&item=5%26campid%3D1";
}

void TestResultsText::itemLink()
{
    QFETCH(QString, itemId);
    QFETCH(QString, link);
    QCOMPARE(quorvel::itemLink(itemId), link);
}

void TestResultsText::itemLinkFollowsHostSettings()
{
    qputenv("QUORVEL_AFFILIATE_HOST", "127.0.0.1:8080");
    qputenv("QUORVEL_CAMPAIGN_ID", "42");
    // Made after the variables changed, so the link shows whether they are read at the time of the
    // call or were remembered from an earlier one.
    const QString link = quorvel::itemLink(QStringLiteral("5"));
    // Put back before the checks: a failing QVERIFY leaves the function at once, and later tests
    // would then run with the changed values.
    qputenv("QUORVEL_AFFILIATE_HOST", "rover.example.test");
    qputenv("QUORVEL_CAMPAIGN_ID", "777");
    QVERIFY(link.startsWith(QLatin1String("http://127.0.0.1:8080/rover/")));
    // The closing & pins the whole number; without it, 421 would match as well.
    QVERIFY(link.contains(QLatin1String("campid=42&")));
}

void TestResultsText::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("http") << "http://www.example.test/itm/1" << true;
    QTest::newRow("https") << "https://www.example.test/itm/1" << true;
    // QUrl turns the scheme into lower case when parsing, so capitals make no difference.
    QTest::newRow("upper-case scheme") << "HTTPS://www.example.test/" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    // The scheme is right but the host between the slashes is empty, which is not enough for a web
    // address.
    QTest::newRow("no host") << "http:///path" << false;
    QTest::newRow("relative") << "itm/1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestResultsText::webAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(isWebAddress(QUrl(address)), web);
}

void TestResultsText::numericOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    // As text "10" comes before "9"; the expected order shows that the values are compared as
    // numbers.
    QTest::newRow("numbers, not text") << "9"
                                       << "10" << true;
    QTest::newRow("numbers, not text, reversed") << "10"
                                                 << "9" << false;
    QTest::newRow("sign and code skipped") << "$9.50 USD"
                                           << "$10.00 USD" << true;
    QTest::newRow("currency does not change the amount") << "\u00A3100 GBP"
                                                         << "$20 USD" << false;
    // The digits after the point count as a fraction: 10.05 is below 10.50, though 5 would equal 5
    // if the zero were lost.
    QTest::newRow("decimals") << "$10.05 USD"
                              << "$10.5 USD" << true;
    // The comma is skipped rather than ending the number: 1200 is compared with 999, not 1.
    QTest::newRow("thousands separator") << "$1,200.00 USD"
                                         << "$999 USD" << false;
    // An empty cell sorts before every number tried here, zero included, so it is not treated as a
    // zero.
    QTest::newRow("empty before numbers") << ""
                                          << "$0 USD" << true;
    QTest::newRow("numbers after empty") << "$0 USD"
                                         << "" << false;
    // Equal cells must give false in both directions, as a sort requires of its less-than.
    QTest::newRow("two empties") << ""
                                 << "" << false;
    // With equal amounts the text decides, so AUD comes before USD and the order stays the same
    // from one sort to the next.
    QTest::newRow("equal amounts by code") << "$5 AUD"
                                           << "$5 USD" << true;
    QTest::newRow("equal amounts by code, reversed") << "$5 USD"
                                                     << "$5 AUD" << false;
    QTest::newRow("equal texts") << "$5 USD"
                                 << "$5 USD" << false;
    // The minus belongs to the number. Skipped like a currency sign, it would leave 3 against 2
    // and turn the order round.
    QTest::newRow("negative") << "-3"
                              << "2" << true;
    // These ids differ in the last of twelve digits and exceed 32 bits, so the number type has to
    // hold them exactly.
    QTest::newRow("long item ids") << "110123456788"
                                   << "110123456789" << true;
}

void TestResultsText::numericOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    QCOMPARE(numericCellLess(left, right), less);
    // The grid sorts by keys made once per cell; they must order alike.
    QCOMPARE(CellSortKey::numeric(left) < CellSortKey::numeric(right), less);
}

void TestResultsText::textOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    // By character code the capital B comes before the small a; folding the case puts apple first.
    QTest::newRow("letters") << "apple"
                             << "Banana" << true;
    QTest::newRow("letters, reversed") << "Banana"
                                       << "apple" << false;
    // The folded texts are equal, so the exact text decides, and capitals have the lower codes.
    QTest::newRow("case only: upper first") << "ABC"
                                            << "abc" << true;
    QTest::newRow("case only, reversed") << "abc"
                                         << "ABC" << false;
    QTest::newRow("accented capital folds") << "Éa"
                                            << "éb" << true;
    QTest::newRow("accented capital folds, reversed") << "éb"
                                                      << "Éa" << false;
    QTest::newRow("empty first") << ""
                                 << "a" << true;
    // Folded, the first text is a prefix of the second and comes first. By exact text the capital
    // Z would have won.
    QTest::newRow("prefix first") << "zebra"
                                  << "Zebra lot" << true;
    // Folding goes letter by letter and does not expand the sharp s. At the fifth letter it is
    // compared with s and comes after it.
    QTest::newRow("sharp s is not ss") << "straße"
                                       << "STRASSE" << false;
    QTest::newRow("digits before letters") << "10 pens"
                                           << "a pen" << true;
    QTest::newRow("equal") << "Lot"
                           << "Lot" << false;
}

void TestResultsText::textOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, less);
    // The rule of the text columns: letter case folded, then the exact text.
    const int folded = left.compare(right, Qt::CaseInsensitive);
    // Checks the table itself against the rule, so a wrong expectation shows up here and is not
    // blamed on the sort key.
    QCOMPARE(folded != 0 ? folded < 0 : left < right, less);
    // The key is built from one cell alone, without seeing the other, and must still give the
    // order of the direct comparison.
    QCOMPARE(CellSortKey::text(left) < CellSortKey::text(right), less);
}

void TestResultsText::navigationGate()
{
    NavigationGate gate;
    // The file need not exist: the gate judges addresses and opens nothing.
    const QUrl page = QUrl::fromLocalFile(QStringLiteral("/tmp/data.html"));
    const QUrl link(QStringLiteral("http://127.0.0.1/itm/1"));
    using D = NavigationGate::Decision;

    // Nothing was sent to the view: nothing shows in it.
    QCOMPARE(gate.decide(page), D::Drop);
    gate.arm();
    // arm() lets one address through, and this call uses that up. The same page is dropped when
    // asked for again further down.
    QCOMPARE(gate.decide(page), D::Show);
    QCOMPARE(gate.decide(link), D::OpenOutside);
    QCOMPARE(gate.decide(QUrl(QStringLiteral("https://127.0.0.1/x"))), D::OpenOutside);
    QCOMPARE(gate.decide(QUrl(QStringLiteral("javascript:alert(1)"))), D::Drop);
    // The page's watch links stay in the program.
    QCOMPARE(gate.decide(QUrl(QStringLiteral("quorvel-watch:110001"))), D::Watch);
    // A watch link without an item id has nothing to watch and is dropped.
    QCOMPARE(gate.decide(QUrl(QStringLiteral("quorvel-watch:"))), D::Drop);
    QCOMPARE(gate.decide(page), D::Drop);
    // The next load shows its page once again, whatever address it has.
    gate.arm();
    // A web address normally goes outside. Right after arm() it shows in the view instead, and the
    // next call for it goes outside again.
    QCOMPARE(gate.decide(link), D::Show);
    QCOMPARE(gate.decide(link), D::OpenOutside);
    // The view's own pages show only where they are allowed; watch links and
    // web addresses go where they went before.
    const QUrl viewPage = ResultsViewPages::pageAddress(2);
    // The view's pages have a rule of their own: until they are allowed, they are dropped like any
    // unknown address.
    QCOMPARE(gate.decide(viewPage), D::Drop);
    gate.allowViewPages();
    QCOMPARE(gate.decide(viewPage), D::Show);
    // Unlike arm(), this permission is not used up, since the user may go back and forth between
    // pages many times.
    QCOMPARE(gate.decide(viewPage), D::Show);
    QCOMPARE(gate.decide(QUrl(QStringLiteral("quorvel-watch:110001"))), D::Watch);
    QCOMPARE(gate.decide(link), D::OpenOutside);
    // Allowing the view's own pages does not let a local file through; that still takes arm().
    QCOMPARE(gate.decide(page), D::Drop);
}

QUORVEL_TEST_MAIN(TestResultsText)
#include "tst_resultstext.moc"

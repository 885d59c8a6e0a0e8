/*
 * Checks the HTML side of the results: how one row becomes table lines, how the lines replace a
 * template's marker, how a content policy is put into the page and how the page reaches the disk.
 * Most tests take sampleRow(), change one member and compare the line at a fixed index of
 * resultRowLines(). The template tests follow the path of buildResultsPage(): line ends, marker,
 * policy, then a whole page from the shipped templates. initTestCase() has to set the link
 * settings first, because the expected item link contains them.
 */
#include "TempHome.h"
#include "results/ResultsPage.h"
#include "results/ResultsText.h"

#include <QtTest>

using namespace quorvel;

namespace {

// A row with every visible cell filled. The distance 3725 is 1 hour, 2 minutes and 5 seconds, and
// the picture is stored without a scheme, as the picture cell puts one in front.
ResultRow sampleRow()
{
    ResultRow row;
    row.itemId = QStringLiteral("110001");
    row.pageAddress = QStringLiteral("http://127.0.0.1/itm/110001");
    row.title = QStringLiteral("Wholesale lot 100 phone cases");
    row.bidCount = QStringLiteral("7");
    row.price = QStringLiteral("25.50");
    row.buyItNowPrice = QStringLiteral("40.00");
    row.currency = QStringLiteral("USD");
    row.status = QStringLiteral("new");
    row.picture = QStringLiteral("127.0.0.1/pics/110001.jpg");
    row.distance = 3725;
    return row;
}

// An unreadable or absent file gives an empty string, which the caller has to check for before it
// uses the text.
QString shippedTemplate(const QString& name)
{
    QFile file(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestResultsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void rowLines();
    void detailsUnderTheTitle_data();
    void detailsUnderTheTitle();
    void pictureCell_data();
    void pictureCell();
    void outsideTextIsEscaped_data();
    void outsideTextIsEscaped();
    void amounts_data();
    void amounts();
    void marker_data();
    void marker();
    void templateLines_data();
    void templateLines();
    void contentPolicy_data();
    void contentPolicy();
    void pageFromShippedTemplates_data();
    void pageFromShippedTemplates();
    void pageIsWrittenWhole();
};

// Pins the host and campaign number that end up in the item links, so the expected link can be
// written out in full.
void TestResultsPage::initTestCase()
{
    qputenv("QUORVEL_AFFILIATE_HOST", "127.0.0.1:9");
    qputenv("QUORVEL_CAMPAIGN_ID", "777");
}

// Fixes the complete output for one row. The other tests pick their cell by index from these eight
// lines: 1 picture, 2 title, 3 bids, 4 price, 5 buy now, 6 time. A line added in between shifts
// them all.
void TestResultsPage::rowLines()
{
    const QStringList lines = resultRowLines(sampleRow());
    // The link is built from the item id, which appears in it twice, and not from the row's page
    // address. The time cell is 3725 split up: 1 x 3600 + 2 x 60 + 5.
    const QStringList expected{
        "<tr class=\"itemrow\">",
        " <td class=\"image\"><img src=\"http://127.0.0.1/pics/110001.jpg\" loading=\"lazy\"></td>",
        " <td class=\"item\"><a href=\"http://127.0.0.1:9/rover/1/711-53200-19255-0/1?type=2&amp;"
        "campid=777&amp;toolid=10001&amp;customid=&amp;ext=110001&amp;item=110001\">"
        "Wholesale lot 100 phone cases</a></td>",
        " <td class=\"bids\">7</td>",
        " <td class=\"price\">&#36;25.50 USD</td>",
        " <td class=\"buynow\">&#36;40.00 USD</td>",
        " <td class=\"endtime\">1h 2m 5s</td>",
        "</tr>",
    };
    QCOMPARE(lines, expected);
}

// Each case gives what the item cell holds after the title's link, down to the closing cell tag.
void TestResultsPage::detailsUnderTheTitle_data()
{
    QTest::addColumn<QString>("seller");
    QTest::addColumn<QString>("conditionName");
    QTest::addColumn<bool>("relisted");
    QTest::addColumn<QString>("watch"); // "auction", "watched" or empty: a fixed-price lot
    QTest::addColumn<QString>("line"); // the item cell's text after the link
    // The part shared by the cases with this seller. It ends in a separator, so each case adds
    // just its condition and whatever follows.
    const QString seller = QStringLiteral("<div class=\"details\" style=\"font-size:smaller\">Seller: Bulk.Deals-247 "
                                          "(1,532, 99.4 %) &middot; Location: US 752** &middot; ");
    // The lot is an auction, yet without seller details there is no details line and so no watch
    // link either.
    QTest::newRow("no details: as before") << ""
                                           << "" << false << "auction"
                                           << "</td>";
    QTest::newRow("every detail") << "Bulk.Deals-247"
                                  << "Brand New" << false << "" << seller + "Condition: Brand New</div></td>";
    // With an empty condition name the line falls back to the condition id, 3000.
    QTest::newRow("condition by id, relisted")
        << "Bulk.Deals-247"
        << "" << true << "" << seller + "Condition: 3000 &middot; Relisted</div></td>";
    QTest::newRow("a seller's name is escaped")
        << "<i>x</i>&co"
        << "Used" << false << ""
        << "<div class=\"details\" style=\"font-size:smaller\">Seller: &lt;i&gt;x&lt;/i&gt;&amp;co (1,532, 99.4 %) "
           "&middot; Location: US 752** &middot; "
           "Condition: Used</div></td>";
    // The link's address is the program's own scheme followed by the item id. A lot already
    // watched gets plain text in its place, as the next case shows.
    QTest::newRow("an auction: a watch link")
        << "Bulk.Deals-247"
        << "Used" << false << "auction"
        << seller + "Condition: Used &middot; <a href=\"quorvel-watch:110001\">Watch</a></div></td>";
    QTest::newRow("a watched auction") << "Bulk.Deals-247"
                                       << "Used" << false << "watched"
                                       << seller + "Condition: Used &middot; Watched</div></td>";
}

// Builds the row from the case, takes its item line and compares what follows the title.
void TestResultsPage::detailsUnderTheTitle()
{
    QFETCH(QString, seller);
    QFETCH(QString, conditionName);
    QFETCH(bool, relisted);
    QFETCH(QString, watch);
    QFETCH(QString, line);
    ResultRow row = sampleRow();
    row.localEndTime = QStringLiteral("01/03/2024 12:00:00");
    // An empty watch column means a fixed-price lot; "auction" and "watched" both mean an auction.
    row.details.listingType = watch.isEmpty() ? QStringLiteral("FixedPriceItem") : QStringLiteral("Chinese");
    row.watched = watch == QLatin1String("watched");
    // With an empty seller every detail but the listing type stays blank, so the first case also
    // shows that the type alone brings up no details line.
    if (!seller.isEmpty()) {
        row.details.seller = seller;
        row.details.feedbackScore = QStringLiteral("1532");
        row.details.positivePercent = QStringLiteral("99.4");
        row.details.country = QStringLiteral("US");
        row.details.postalCode = QStringLiteral("752**");
        row.details.conditionId = QStringLiteral("3000");
        row.details.conditionName = conditionName;
    }
    row.relisted = relisted;
    const QStringList lines = resultRowLines(row);
    // The details go inside the item cell and add no line of their own, so the indexes used by the
    // other tests hold.
    QCOMPARE(lines.size(), 8);
    const QString item = lines.at(2);
    QVERIFY(item.startsWith(QStringLiteral(" <td class=\"item\"><a href=\"")));
    // Skips past the first closing link tag, four characters long. The title's link is the first,
    // so the watch link with its own closing tag stays in the compared part.
    QCOMPARE(item.mid(item.indexOf(QStringLiteral("</a>")) + 4), line);
}

// The cell drops the plain web prefix from the stored address and then writes it once in front, so
// addresses stored with or without it give the same image.
void TestResultsPage::pictureCell_data()
{
    QTest::addColumn<QString>("pic");
    QTest::addColumn<QString>("cell");
    QTest::newRow("host and path")
        << "i.example.test/a.jpg"
        << " <td class=\"image\"><img src=\"http://i.example.test/a.jpg\" loading=\"lazy\"></td>";
    // An empty address gives a text cell and no image tag, so the browser is not sent after an
    // empty source.
    QTest::newRow("no picture") << ""
                                << " <td class=\"image\"><br>None<br></td>";
    QTest::newRow("upper-case prefix removed")
        << "HTTP://i.example.test/a.jpg"
        << " <td class=\"image\"><img src=\"http://i.example.test/a.jpg\" loading=\"lazy\"></td>";
    // The prefix is taken out in the middle of the address too, not just at its start.
    QTest::newRow("every prefix removed")
        << "http://i.example.test/http://a.jpg"
        << " <td class=\"image\"><img src=\"http://i.example.test/a.jpg\" loading=\"lazy\"></td>";
    QTest::newRow("https kept behind the prefix")
        << "https://i.example.test/a.jpg"
        << " <td class=\"image\"><img src=\"http://https://i.example.test/a.jpg\" loading=\"lazy\"></td>";
    // With the prefix in front the text is read as part of a web address, and the browser does not
    // see a script scheme.
    QTest::newRow("script address stays a web address")
        << "javascript:alert(1)"
        << " <td class=\"image\"><img src=\"http://javascript:alert(1)\" loading=\"lazy\"></td>";
    // The quotes become entities, so the onerror text stays inside the src value and does not
    // become an attribute.
    QTest::newRow("quote cannot leave the attribute")
        << "x.test/a.jpg\" onerror=\"alert(1)"
        << " <td class=\"image\"><img src=\"http://x.test/a.jpg&quot; onerror=&quot;alert(1)\" loading=\"lazy\"></td>";
}

void TestResultsPage::pictureCell()
{
    QFETCH(QString, pic);
    QFETCH(QString, cell);
    ResultRow row = sampleRow();
    row.picture = pic;
    QCOMPARE(resultRowLines(row).at(1), cell);
}

// The line column is the index into resultRowLines() where the value must turn up, and expected is
// a fragment of that line, not the whole of it.
void TestResultsPage::outsideTextIsEscaped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    // Single quotes stay as they are, because Qt's toHtmlEscaped() converts just the angle
    // brackets, the ampersand and the double quote.
    QTest::newRow("title with markup")
        << "title"
        << "<script>alert('x')</script> & <b>\"bold\"</b>" << 2
        << "\">&lt;script&gt;alert('x')&lt;/script&gt; &amp; &lt;b&gt;&quot;bold&quot;&lt;/b&gt;</a></td>";
    // Inside the link the id is percent-encoded and not turned into entities: the quote becomes
    // %22, the brackets %3E and %3C. Both places that carry the id are covered.
    QTest::newRow("item id in the link") << "id"
                                         << "1\"><b>x" << 2 << "ext=1%22%3E%3Cb%3Ex&amp;item=1%22%3E%3Cb%3Ex\">";
    QTest::newRow("bid count") << "bids"
                               << "<i>3</i>" << 3 << " <td class=\"bids\">&lt;i&gt;3&lt;/i&gt;</td>";
    QTest::newRow("price") << "price"
                           << "1<br>" << 4 << " <td class=\"price\">&#36;1&lt;br&gt; USD</td>";
    QTest::newRow("buy-now price") << "buynow"
                                   << "2&3" << 5 << " <td class=\"buynow\">&#36;2&amp;3 USD</td>";
    // The code matches no known currency, so the dollar sign is used and the code itself is
    // printed escaped.
    QTest::newRow("currency code") << "currency"
                                   << "<u>" << 4 << " <td class=\"price\">&#36;25.50 &lt;u&gt;</td>";
}

// Puts the value into one member of the sample row and looks for its escaped form in the line
// where it is drawn.
void TestResultsPage::outsideTextIsEscaped()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, line);
    QFETCH(QString, expected);
    // A field name not handled below ends in the last branch and sets the currency, so a new case
    // for another member needs a branch of its own.
    ResultRow row = sampleRow();
    if (field == QLatin1String("title"))
        row.title = value;
    else if (field == QLatin1String("id"))
        row.itemId = value;
    else if (field == QLatin1String("bids"))
        row.bidCount = value;
    else if (field == QLatin1String("price"))
        row.price = value;
    else if (field == QLatin1String("buynow"))
        row.buyItNowPrice = value;
    else
        row.currency = value;
    const QString text = resultRowLines(row).at(line);
    QVERIFY2(text.contains(expected), qPrintable(text));
    // The raw value must be gone from the line as well, in case it were printed twice. The second
    // half lets a value pass that has nothing to escape.
    QVERIFY(!text.contains(value) || value.toHtmlEscaped() == value);
}

// Signs are written as numeric entities, 36 for the dollar, 163 for the pound and 8364 for the
// euro, so they do not depend on the page's encoding.
void TestResultsPage::amounts_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("buynow");
    QTest::addColumn<QString>("priceCell");
    QTest::addColumn<QString>("buyNowCell");
    QTest::newRow("pounds") << "GBP"
                            << "9.00"
                            << " <td class=\"price\">&#163;25.50 GBP</td>"
                            << " <td class=\"buynow\">&#163;9.00 GBP</td>";
    // A lot without a buy-now price gets a non-breaking space, so the cell is not left empty.
    QTest::newRow("euros, no buy-now price") << "EUR"
                                             << ""
                                             << " <td class=\"price\">&#8364;25.50 EUR</td>"
                                             << " <td class=\"buynow\">&nbsp;</td>";
    // An unlisted code still gets the dollar sign, and the code after the amount tells the reader
    // which currency it is.
    QTest::newRow("code outside the table") << "CHF"
                                            << ""
                                            << " <td class=\"price\">&#36;25.50 CHF</td>"
                                            << " <td class=\"buynow\">&nbsp;</td>";
    // The dollar sign is also the fallback, so what this case settles is that the code is printed
    // in the letters it was stored with.
    QTest::newRow("lower-case code") << "usd"
                                     << "1"
                                     << " <td class=\"price\">&#36;25.50 usd</td>"
                                     << " <td class=\"buynow\">&#36;1 usd</td>";
}

void TestResultsPage::amounts()
{
    QFETCH(QString, currency);
    QFETCH(QString, buynow);
    QFETCH(QString, priceCell);
    QFETCH(QString, buyNowCell);
    ResultRow row = sampleRow();
    row.currency = currency;
    row.buyItNowPrice = buynow;
    const QStringList lines = resultRowLines(row);
    QCOMPARE(lines.at(4), priceCell);
    QCOMPARE(lines.at(5), buyNowCell);
}

// Each case pairs a template and the row text with the page that must result; the text around the
// marker has to come through unchanged.
void TestResultsPage::marker_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("page");
    QTest::newRow("once") << "<table>*webdata*</table>"
                          << "R\r\n"
                          << "<table>R\r\n</table>";
    QTest::newRow("twice") << "*webdata*<hr>*webdata*"
                           << "R\r\n"
                           << "R\r\n<hr>R\r\n";
    QTest::newRow("other letter case") << "<t>*WebData*</t><u>*WEBDATA*</u>"
                                       << "R"
                                       << "<t>R</t><u>R</u>";
    // A template without the marker comes back as it was and the rows are dropped without an
    // error.
    QTest::newRow("no marker") << "<table></table>"
                               << "R\r\n"
                               << "<table></table>";
    // Only the marker itself goes; the line breaks around it stay, which leaves an empty line.
    QTest::newRow("no rows") << "<table>\r\n*webdata*\r\n</table>"
                             << ""
                             << "<table>\r\n\r\n</table>";
    // The replacement must be a single pass. Searching the inserted text again would find the
    // marker each time and not come to an end.
    QTest::newRow("rows holding the marker are not searched again") << "*webdata*"
                                                                    << "*webdata*"
                                                                    << "*webdata*";
}

void TestResultsPage::marker()
{
    QFETCH(QString, templateText);
    QFETCH(QString, rows);
    QFETCH(QString, page);
    QCOMPARE(replaceWebDataMarker(templateText, rows), page);
}

// Whatever line ends a template file has, its text comes out with CR LF after every line.
void TestResultsPage::templateLines_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("text");
    QTest::newRow("line feeds") << "a\nb\n"
                                << "a\r\nb\r\n";
    // A last line without a break gets one, so text put after it starts on a new line.
    QTest::newRow("last line without a break") << "a\r\nb"
                                               << "a\r\nb\r\n";
    // A lone carriage return counts as a line end too.
    QTest::newRow("carriage returns") << "a\rb\r"
                                      << "a\r\nb\r\n";
    QTest::newRow("empty lines kept") << "a\n\nb\n"
                                      << "a\r\n\r\nb\r\n";
    // An empty file has no lines, so no line break is made up for it.
    QTest::newRow("empty file") << ""
                                << "";
}

void TestResultsPage::templateLines()
{
    QFETCH(QString, fileText);
    QFETCH(QString, text);
    QCOMPARE(templateText(fileText), text);
}

// The cases go down the places where the policy can stand: after the opening head tag, else after
// the html tag, else after the doctype, else at the very front.
void TestResultsPage::contentPolicy_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("before"); // what the policy follows directly
    QTest::newRow("head") << "<!DOCTYPE html><html><head><title>t</title></head></html>"
                          << "<!DOCTYPE html><html><head>";
    QTest::newRow("head with attributes, upper case") << "<HTML><HEAD lang=\"en\"><TITLE>t</TITLE></HEAD></HTML>"
                                                      << "<HTML><HEAD lang=\"en\">";
    // "<header>" begins with the same letters as "<head", so the search has to look at where the
    // tag name ends. A match here would put the policy into the body.
    QTest::newRow("header is not head") << "<html><body><header>h</header></body></html>"
                                        << "<html>";
    QTest::newRow("doctype only") << "<!doctype html><table></table>"
                                  << "<!doctype html>";
    QTest::newRow("bare rows") << "<table></table>"
                               << "";
}

// Checks that the policy is there once, in the right place, and that nothing else of the page has
// changed.
void TestResultsPage::contentPolicy()
{
    QFETCH(QString, page);
    QFETCH(QString, before);
    // The expected tag is built from the constant the program uses, so a change of the policy text
    // needs no change here.
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kResultsPagePolicy
                         + QStringLiteral("\">");
    const QString result = withContentPolicy(page);
    QCOMPARE(result.count(meta), 1);
    // After a tag the policy starts on a new line; at the front of the page there is nothing to
    // break from, so no line break is expected.
    QVERIFY2(result.startsWith(before + (before.isEmpty() ? meta : QStringLiteral("\r\n") + meta)), qPrintable(result));
    QString without = result;
    without.remove(meta);
    // Taking out the policy and every CR LF must give back the input. The pages in the data
    // therefore must not contain CR LF themselves.
    QCOMPARE(without.remove(QStringLiteral("\r\n")), page);
}

void TestResultsPage::pageFromShippedTemplates_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::newRow("program") << "_mytmpf.dat";
    QTest::newRow("edition") << "_smytmpf.dat";
}

// Runs the real templates through the whole build, so an edit to a template that breaks the page
// is caught here.
void TestResultsPage::pageFromShippedTemplates()
{
    QFETCH(QString, templateName);
    const QString templateFile = shippedTemplate(templateName);
    // shippedTemplate() gives an empty string for a file it cannot open, and an empty template
    // would fail here with the same message.
    QVERIFY2(!templateFile.isEmpty(), "the template is not beside the program");
    // Every occurrence of the marker is replaced, so a second one in the template would show each
    // row twice.
    QCOMPARE(templateFile.count(kWebDataMarker, Qt::CaseInsensitive), 1);

    ResultRow second = sampleRow();
    second.itemId = QStringLiteral("110002");
    second.title = QStringLiteral("<img src=x>");
    const QString page = buildResultsPage(templateFile, {sampleRow(), second});
    QVERIFY(!page.contains(kWebDataMarker, Qt::CaseInsensitive));
    QCOMPARE(page.count(QStringLiteral("<tr class=\"itemrow\">")), 2);
    QVERIFY(page.indexOf(QStringLiteral("ext=110001")) < page.indexOf(QStringLiteral("ext=110002")));
    QVERIFY(page.contains(QStringLiteral(">&lt;img src=x&gt;</a>")));
    QVERIFY(page.contains(QStringLiteral("<head>\r\n<meta http-equiv=\"Content-Security-Policy\"")));
    // The templates have to do without scripts of their own, and the rows must not bring one in.
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // Every line ends in CR LF, no bare line feed left.
    QCOMPARE(page.count(QLatin1Char('\n')), page.count(QStringLiteral("\r\n")));
    QVERIFY(page.endsWith(QStringLiteral("</html>\r\n")));

    const QString empty = buildResultsPage(templateFile, {});
    // With no rows the body has to close right after it opens. The marker must therefore stand
    // directly between the two tags in the template, without line breaks around it.
    QVERIFY(empty.contains(QStringLiteral("<tbody class=\"rows\"></tbody>")));
}

// Writes over a longer file, then tries a folder that does not exist.
void TestResultsPage::pageIsWrittenWhole()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/data.html");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is much longer than the new page, so a write that did not cut it off would
    // leave a tail of x behind.
    old.write(QByteArray(5000, 'x'));
    old.close();

    QString error;
    // The pound and euro signs take two and three bytes in UTF-8, so the comparison below fails if
    // another encoding is used.
    const QString page = QStringLiteral("<p>\u00A3 \u20AC</p>\r\n");
    QVERIFY(writeResultsPage(path, page, &error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), page.toUtf8());

    // The missing folder is not created: the call returns false and puts a reason into error.
    QVERIFY(!writeResultsPage(dir.path() + QStringLiteral("/missing/data.html"), page, &error));
    QVERIFY(!error.isEmpty());
}

QUORVEL_TEST_MAIN(TestResultsPage)
#include "tst_resultspage.moc"

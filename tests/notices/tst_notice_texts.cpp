/*
 * Builds one table of notices and compares each with a literal. The data function calls the notice
 * builders while it fills the table, so every builder has run before the first comparison, and the
 * test body itself knows nothing about the kinds of notice. Two small factories supply the items,
 * leaving the rows to vary only what they are about. Nothing is shown on screen; the builders are
 * checked purely as functions from values to strings.
 */
#include "TempHome.h"
#include "notices/NoticeTexts.h"

#include <QtTest>

using namespace quorvel;

// The notices word for word as the user reads them. The expected texts are
// written out here, not built with the routines under test, so a changed
// word, tag or quote fails.
class TestNoticeTexts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this by its _data suffix and runs it once before readsAsWritten, so the two
    // names must change together.
    void readsAsWritten_data();
    void readsAsWritten();
};

namespace {

// The item's own price, 12.50, differs from both prices of the drop, 11.00 and 9.00, so a notice
// that read the wrong field would show it. Title length matters too: in the "price drop" row 59
// characters and the ellipsis make 60, with & counted as one character, so the cut comes before
// the escaping.
PriceDrop drop(const QString& title, const QString& currency, PriceKind kind = PriceKind::BuyItNow)
{
    FoundItem item;
    item.title = title;
    item.price = QStringLiteral("12.50");
    item.buyItNowPrice = QStringLiteral("9.00");
    item.currency = currency;
    // The fields are filled by position. The two prices are both strings, old before new, so
    // swapping them would still compile and only the expected texts would tell.
    return PriceDrop{QStringLiteral("Brass Lots"), 7, item, QStringLiteral("11.00"), QStringLiteral("9.00"), kind};
}

// Title, picture and details stay at their defaults, as the price text depends only on these three
// values.
FoundItem offer(const QString& price, const QString& buyItNowPrice, const QString& currency)
{
    FoundItem item;
    item.price = price;
    item.buyItNowPrice = buyItNowPrice;
    item.currency = currency;
    return item;
}

} // namespace

void TestNoticeTexts::readsAsWritten_data()
{
    // Each row streams its values in the order of these columns. Both are strings, so a swapped
    // pair would go unnoticed except in the failure message.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("Brass Lots");

    QTest::newRow("new items") << newItemsNotice(name, 7, 2)
                               << R"(<FONT color="clRed" size="3" face="Impact">Quorvel</FONT><B><FONT color="clRed" )"
                                  R"(size="3" face="ARIAL"><I>Alert</I></FONT></B><br><b><FONT color="clBlack">New )"
                                  R"(Items: Brass Lots</font></b><br>2 new auction(s) found.<br><ahref="7">Click )"
                                  R"(here to view the results</a>)";
    // The limit is a number and the total a string: 100 is the alert's bound, "250" what was
    // reported.
    QTest::newRow("totals warning") << noticeMarkup({name, 7, CheckNotice::TooManyResults{100, QStringLiteral("250")}})
                                    << R"(<b><FONT color="clMaroon">Warning: Brass Lots</font></b><br>Details: This )"
                                       R"(alert contains more then 100 results (250 found) please refine your )"
                                       R"(search.<br>Click <ahref="7">here</a> to change your settings)";
    // The three strings land in different places: the code in the heading, the severity on its own
    // line, the message after "Details:".
    QTest::newRow("error notice") << noticeMarkup(
        {name, 7,
         CheckNotice::ServiceError{QStringLiteral("10019"), QStringLiteral("Error"), QStringLiteral("Invalid price.")}})
                                  << R"(<b><FONT color="clred">Error: Brass Lots (10019)</font></b><br>Severity: )"
                                     R"(Error<br>Details: Invalid price.<br>Click <ahref="7">here</a> to change your )"
                                     R"(settings)";
    // A refusal carries no data, and its text has no link although an alert id is passed.
    QTest::newRow("refusal") << noticeMarkup({name, 7, CheckNotice::Refused{}})
                             << R"(<b><FONT color="clred">Error: Brass Lots</font></b><br>You failed to specify )"
                                R"(keyword(s) or category for this search. Edit your alert and try again.)";
    QTest::newRow("unreadable answer")
        << noticeMarkup({name, 7, CheckNotice::UnreadableAnswer{QStringLiteral("an item has no start time")}})
        << R"(<b><FONT color="clred">Error: Brass Lots (unreadable answer)</font></b><br>Severity: Error<br>)"
           R"(Details: The answer could not be read: an item has no start time<br>Click <ahref="7">here</a> to )"
           R"(change your settings)";
    // The reason is the server's own status text: escaped as well.
    QTest::newRow("no answer")
        << noticeMarkup({name, 7,
                         CheckNotice::NoAnswer{QStringLiteral("127.0.0.1:8080"),
                                               QStringLiteral("HTTP 503 <Service Unavailable>")}})
        << R"(<b><FONT color="clred">Error: Brass Lots (no answer)</font></b><br>Severity: Error<br>Details: No )"
           R"(usable answer from the search service at 127.0.0.1:8080: HTTP 503 &lt;Service Unavailable&gt;<br>)"
           R"(Click <ahref="7">here</a> to change your settings)";
    // Text from the service is escaped; it can add no markup or link.
    QTest::newRow("service text escaped")
        << noticeMarkup({name, 12,
                         CheckNotice::ServiceError{QStringLiteral("<1>"), QStringLiteral("\"x\""),
                                                   QStringLiteral("<ahref=\"9\">&")}})
        << R"(<b><FONT color="clred">Error: Brass Lots (&lt;1&gt;)</font></b><br>Severity: &quot;x&quot;<br>)"
           R"(Details: &lt;ahref=&quot;9&quot;&gt;&amp;<br>Click <ahref="12">here</a> to change your settings)";
    // The total is put in as text and not parsed as a number, so "1<2" survives and comes out as
    // 1&lt;2.
    QTest::newRow("total as received")
        << noticeMarkup({name, 3, CheckNotice::TooManyResults{100, QStringLiteral("1<2")}})
        << R"(<b><FONT color="clMaroon">Warning: Brass Lots</font></b><br>Details: This alert contains more then )"
           R"(100 results (1&lt;2 found) please refine your search.<br>Click <ahref="3">here</a> to change your )"
           R"(settings)";
    // A long title is cut to 60 characters, the last an ellipsis.
    QTest::newRow("price drop")
        << priceDropNotice(
               drop(QStringLiteral("Brass door handle, pair, with screws & the original box, unused, 1930s"),
                    QStringLiteral("GBP")))
        << QStringLiteral(
               "<b><FONT color=\"clMaroon\">Price drop: Brass Lots</font></b><br>Brass door handle, pair, "
               "with screws &amp; the original box, un\u2026<br>Buy It Now was 11.00 GBP, now <b>9.00 GBP</b><br>"
               "<ahref=\"7\">Click here to view the results</a>");
    // With an empty currency the blank before it goes as well: "11.00, now", not "11.00 , now".
    QTest::newRow("price drop without currency")
        << priceDropNotice(drop(QStringLiteral("Handle"), QString()))
        << R"(<b><FONT color="clMaroon">Price drop: Brass Lots</font></b><br>Handle<br>Buy It Now was 11.00, now )"
           R"(<b>9.00</b><br><ahref="7">Click here to view the results</a>)";
    // The kind changes only the label, "Price was" for "Buy It Now was"; both prices still come
    // from the drop.
    QTest::newRow("price drop of a current price")
        << priceDropNotice(drop(QStringLiteral("Handle"), QStringLiteral("USD"), PriceKind::Current))
        << R"(<b><FONT color="clMaroon">Price drop: Brass Lots</font></b><br>Handle<br>Price was 11.00 USD, now )"
           R"(<b>9.00 USD</b><br><ahref="7">Click here to view the results</a>)";
    // The plain form is the price sentence alone, without title, link or tags.
    QTest::newRow("price drop, plain") << priceDropText(drop(QStringLiteral("Handle"), QStringLiteral("GBP")))
                                       << QStringLiteral("Buy It Now was 11.00 GBP, now 9.00 GBP");
    // An auction that still offers Buy It Now says which price is which.
    QTest::newRow("bid and Buy It Now") << itemPriceText(
        offer(QStringLiteral("10.00"), QStringLiteral("45.00"), QStringLiteral("USD")))
                                        << QStringLiteral("Bid 10.00 USD \u00b7 Buy It Now 45.00 USD");
    // Equal prices mean there is nothing to bid on, so one price is shown without a label.
    QTest::newRow("fixed price") << itemPriceText(
        offer(QStringLiteral("45.00"), QStringLiteral("45.00"), QStringLiteral("USD")))
                                 << QStringLiteral("45.00 USD");
    // An empty Buy It Now price also gives the bare price; "Bid" appears only beside a second,
    // different price.
    QTest::newRow("auction") << itemPriceText(offer(QStringLiteral("12.00"), QString(), QStringLiteral("USD")))
                             << QStringLiteral("12.00 USD");
    QTest::newRow("forwarding failed")
        << forwardingFailedNotice(QStringLiteral("The mail server said <550> & closed"))
        << R"(<b><FONT color="clMaroon">Forwarding failed</font></b><br>The mail server said &lt;550&gt; &amp; )"
           R"(closed)";
}

void TestNoticeTexts::readsAsWritten()
{
    // QFETCH looks columns up by name and type, so these variables must match the addColumn calls.
    QFETCH(QString, notice);
    QFETCH(QString, expected);
    QCOMPARE(notice, expected);
}

QUORVEL_TEST_MAIN(TestNoticeTexts)
#include "tst_notice_texts.moc"

// Reading the live marketplace's answers: search pages into the service's
// XML answer, refusals into its error answer, the category tree, and the
// application keys. Outside input that is wrong in any way must never break
// the answer the program reads.
#include "BrowseAnswer.h"
#include "BrowseCredentials.h"
#include "BrowseStandIn.h"
#include "SearchAnswer.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QDomDocument>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// The answer of every first-seen callback in these tests, 2023-11-14T22:13:20Z. It lies before
// fixedNow() and matches no date written in the JSON here, so a start time equal to it shows that
// the reader fell back to the callback.
constexpr qint64 kFirstSeen = 1700000000000LL;

// Reads a page that has to be accepted. A refusal ends the whole test program through qFatal, not
// just the running test, so a case that may be refused calls readBrowsePage itself and looks at
// the variant.
BrowsePage parsedPage(const QByteArray& json, qint64 nowMs = fixedNow())
{
    const auto read = readBrowsePage(json, 0, nowMs, [](qint64) { return kFirstSeen; });
    if (const auto* error = std::get_if<ServiceError>(&read))
        qFatal("page refused: %s", qPrintable(error->longMessage));
    return std::get<BrowsePage>(read);
}

// Milliseconds since the epoch for an ISO time with milliseconds. The text needs its trailing Z:
// without it Qt reads local time, and the expected values would shift with the time zone of the
// machine.
qint64 at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row. The class holds no state, so the tests do not
// depend on their order. Times are judged at fixedNow(), never at the real clock.
class BrowseAnswerTest : public QObject
{
    Q_OBJECT

private slots:
    // Checks the three items of the fixture by position, so the page also has to keep the order of
    // the answer. Each item stands for one way of selling: auction, fixed price, and auction with
    // Buy It Now.
    void itemsAreReadAsTheProgramNeedsThem()
    {
        const BrowsePage page = parsedPage(browseFixture("search_page.json"));
        QCOMPARE(page.total, 3);
        // QCOMPARE leaves the test when it fails, so the at() calls below are reached only with
        // three items present.
        QCOMPARE(page.items.size(), size_t(3));

        const Listing& auction = page.items.at(0);
        QCOMPARE(auction.itemId, 110550000001LL);
        // The title stays raw here, markup and ampersand included. Escaping belongs to the XML
        // writer, which the next test checks with the same title.
        QCOMPARE(auction.title, QStringLiteral("Wholesale Lot 25 Phone Cases <b>Mixed</b> & New"));
        QCOMPARE(auction.format, ListingFormat::Auction);
        QCOMPARE(stateAt(auction, fixedNow()).currentPrice, 12.5);
        QCOMPARE(stateAt(auction, fixedNow()).bidCount, 4);
        // A plain auction has no Buy It Now price at all, which is different from a price of zero.
        QVERIFY(!stateAt(auction, fixedNow()).buyItNowPrice);
        QCOMPARE(auction.currency, QStringLiteral("USD"));
        QCOMPARE(auction.startMs, at("2024-02-28T10:00:00.000Z"));
        QCOMPARE(auction.endMs, at("2024-03-01T12:30:00.000Z"));
        QCOMPARE(auction.pageAddress, QStringLiteral("https://www.ebay.com/itm/110550000001"));
        // The program writes "http://" before the picture address it keeps.
        QCOMPARE(auction.pictureAddress, QStringLiteral("http://i.ebayimg.com/images/g/abc/s-l225.jpg"));
        QCOMPARE(auction.location, QStringLiteral("Dallas, Texas, US"));
        QCOMPARE(auction.categoryId, 9355);

        // A fixed-price listing that renews: no end date, so the next renewal.
        const Listing& renewing = page.items.at(1);
        QCOMPARE(renewing.itemId, 110550000002LL);
        QCOMPARE(renewing.format, ListingFormat::FixedPrice);
        QCOMPARE(*stateAt(renewing, fixedNow()).buyItNowPrice, 99.99);
        QCOMPARE(renewing.startMs, at("2024-01-01T00:00:00.000Z"));
        // From January 1 to March 1, 12:00 are 60.5 days. Two renewals fit into that time, so the
        // third one is the end the listing shows.
        QCOMPARE(renewing.endMs, renewing.startMs + 3 * kRenewalMs);
        // The general rule behind the number above: the end is the first renewal strictly after
        // now, and one period earlier is not after now. A renewal falling exactly on now therefore
        // counts as past.
        QVERIFY(renewing.endMs > fixedNow() && renewing.endMs - kRenewalMs <= fixedNow());
        QCOMPARE(renewing.pictureAddress, QStringLiteral("http://i.ebayimg.com/thumbs/images/g/def/s-l140.jpg"));

        // An auction with Buy It Now, no creation date, an address that is no web address.
        const Listing& both = page.items.at(2);
        QCOMPARE(both.format, ListingFormat::AuctionWithBuyItNow);
        QCOMPARE(stateAt(both, fixedNow()).currentPrice, 5.0);
        QCOMPARE(*stateAt(both, fixedNow()).buyItNowPrice, 30.0);
        // Without a creation date the start is what the first-seen callback gave for the item.
        QCOMPARE(both.startMs, kFirstSeen);
        // An unusable address costs the item only that address: the field is left empty and the
        // listing stays on the page.
        QVERIFY(both.pageAddress.isEmpty());
        QVERIFY(!both.hasPicture);
    }

    // Takes the same fixture one step further, from the parsed page through writeSearchAnswer and
    // back through an XML parser, so that it compares what a reader of the answer gets and not the
    // raw bytes.
    void theXmlAnswerCarriesEveryItemWhole()
    {
        const BrowsePage page = parsedPage(browseFixture("search_page.json"));
        SearchOutcome outcome;
        outcome.items = QList<Listing>(page.items.begin(), page.items.end());
        outcome.totalItems = int(page.total);
        SearchCriteria criteria;
        const QByteArray xml = writeSearchAnswer(outcome, criteria, fixedNow(), QStringLiteral("http://127.0.0.1:1"),
                                                 {});
        QDomDocument document;
        // Parsing fails if the markup in the first title or any other value went out unescaped in
        // a way that breaks the document.
        QVERIFY(document.setContent(xml));
        const QDomNodeList items = document.elementsByTagName(QStringLiteral("Item"));
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < items.size(); ++i) {
            const QDomElement item = items.at(i).toElement();
            // 24 characters is the length of the full form with milliseconds and Z, as in
            // 2024-03-01T12:30:00.000Z. A time written without its milliseconds would have 20.
            QCOMPARE(item.firstChildElement(QStringLiteral("StartTime")).text().size(), 24);
            QCOMPARE(item.firstChildElement(QStringLiteral("EndTime")).text().size(), 24);
        }
        const QDomElement first = items.at(0).toElement();
        // text() undoes one level of escaping, so equality with the raw title shows that it was
        // escaped exactly once.
        QCOMPARE(first.firstChildElement(QStringLiteral("Title")).text(),
                 QStringLiteral("Wholesale Lot 25 Phone Cases <b>Mixed</b> & New"));
        QCOMPARE(first.firstChildElement(QStringLiteral("ItemID")).text(), QStringLiteral("110550000001"));
        QCOMPARE(first.firstChildElement(QStringLiteral("ViewItemURLForNaturalSearch")).text(),
                 QStringLiteral("https://www.ebay.com/itm/110550000001"));
        QCOMPARE(first.firstChildElement(QStringLiteral("ConvertedCurrentPrice")).text(), QStringLiteral("12.50"));
        QCOMPARE(first.firstChildElement(QStringLiteral("BidCount")).text(), QStringLiteral("4"));
        // An item without a web address of its own is linked through the service.
        QCOMPARE(items.at(2).toElement().firstChildElement(QStringLiteral("ViewItemURLForNaturalSearch")).text(),
                 QStringLiteral("http://127.0.0.1:1/itm/110550000003"));
        // The element has to be absent for an item without a picture; an empty GalleryURL element
        // would fail here.
        QVERIFY(items.at(2).toElement().firstChildElement(QStringLiteral("GalleryURL")).isNull());
        QCOMPARE(document.documentElement().lastChildElement(QStringLiteral("TotalItems")).text(), QStringLiteral("3"));
    }

    // The items column counts only for accepted rows, since the test returns before reading it
    // when a row is refused. The rows draw the line: a body that is no JSON object is refused,
    // while an object with missing or mistyped fields gives a page with whatever can be read.
    void badAnswersNeverBreakTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("items");
        QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>") << true << 0;
        QTest::newRow("empty") << QByteArray() << true << 0;
        QTest::newRow("an array") << QByteArray("[1,2]") << true << 0;
        QTest::newRow("no items") << QByteArray(R"({"total": 0})") << false << 0;
        QTest::newRow("items of the wrong type") << QByteArray(R"({"itemSummaries": "many"})") << false << 0;
        // The first entry has no id and is dropped. The second has a number for its title but a
        // usable id, so it stays, and one item is left.
        QTest::newRow("an item without an id is skipped")
            << QByteArray(R"({"itemSummaries": [{"title": "x"}, {"legacyItemId": "123", "title": 5}]})") << false << 1;
        // Only the id can be read, 77 from the middle of the itemId. The doubled backslash leaves
        // the JSON escape for U+0001 in the text; XML 1.0 does not allow that character, so it
        // must be gone before the answer is parsed below.
        QTest::newRow("values of the wrong kind")
            << QByteArray("{\"total\": \"lots\", \"itemSummaries\": [{\"itemId\": \"v1|77|0\", "
                          "\"price\": {\"value\": \"abc\"}, \"bidCount\": \"x\", \"itemEndDate\": \"soon\", "
                          "\"itemCreationDate\": 3, \"image\": {\"imageUrl\": \"file:///etc/passwd\"}, "
                          "\"buyingOptions\": \"AUCTION\", \"title\": \"bad\\u0001char\"}]}")
            << false << 1;
    }

    void badAnswersNeverBreakTheAnswer()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, refused);
        QFETCH(int, items);
        const auto read = readBrowsePage(json, 0, fixedNow(), [](qint64) { return kFirstSeen; });
        QCOMPARE(std::holds_alternative<ServiceError>(read), refused);
        if (refused) {
            // A refusal also has to end as an XML answer, carrying an Errors element.
            const QByteArray xml = writeErrorAnswer(std::get<ServiceError>(read), fixedNow());
            QVERIFY(xml.contains("<Errors>"));
            return;
        }
        const BrowsePage& page = std::get<BrowsePage>(read);
        QCOMPARE(int(page.items.size()), items);
        SearchOutcome outcome;
        outcome.items = QList<Listing>(page.items.begin(), page.items.end());
        const QByteArray xml = writeSearchAnswer(outcome, {}, fixedNow(), QStringLiteral("http://h"), {});
        QDomDocument document;
        QVERIFY2(document.setContent(xml), xml.constData());
        // These checks hold for every row because no row has a usable end time or picture. A new
        // row with either of them needs its own expectation here.
        for (const Listing& l : page.items) {
            QVERIFY(l.endMs > fixedNow()); // an unreadable end becomes the next renewal
            QVERIFY(l.pictureAddress.isEmpty());
        }
    }

    // The value of a price may be a JSON number or a text. A negative amount becomes 0, and an
    // item that names no currency gets USD, here for a page read with 0 as its second argument.
    void amountsAsTextOrNumber()
    {
        const BrowsePage page = parsedPage(
            "{\"itemSummaries\": [{\"legacyItemId\": \"5\", \"buyingOptions\": [\"FIXED_PRICE\"], "
            "\"price\": {\"value\": 12.5, \"currency\": \"EUR\"}}, {\"legacyItemId\": \"6\", "
            "\"price\": {\"value\": \"-3\"}}]}");
        QCOMPARE(page.items.size(), size_t(2));
        QCOMPARE(stateAt(page.items.at(0), fixedNow()).currentPrice, 12.5);
        QCOMPARE(page.items.at(0).currency, QStringLiteral("EUR"));
        QCOMPARE(stateAt(page.items.at(1), fixedNow()).currentPrice, 0.0);
        QCOMPARE(page.items.at(1).currency, QStringLiteral("USD"));
    }

    // The cells are pieces of JSON pasted into the page as they are, so a price with inner quotes
    // arrives as text and one without them as a number.
    void numbersAreKeptWithinTheirLimits_data()
    {
        QTest::addColumn<QByteArray>("total");
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<QByteArray>("bids");
        QTest::addColumn<qint64>("expectedTotal");
        QTest::addColumn<double>("expectedPrice");
        QTest::addColumn<int>("expectedBids");
        QTest::newRow("ordinary") << QByteArray("250") << QByteArray("\"12.50\"") << QByteArray("3") << qint64(250)
                                  << 12.5 << 3;
        // Converting a double of this size to an integer is undefined in C++, so the limit has to
        // be applied before the conversion, not after it.
        QTest::newRow("past 64 bits") << QByteArray("1e300") << QByteArray("1e308") << QByteArray("1e300")
                                      << kMaxBrowseTotal << kMaxAmount << kMaxBidCount;
        // 9.2e18 still fits into 64 bits, whose top is about 9.223e18. The bid count is exactly
        // that top; read as a double it rounds up to 2^63, which no longer fits.
        QTest::newRow("near the top of 64 bits")
            << QByteArray("9.2e18") << QByteArray("\"9.2e18\"") << QByteArray("9223372036854775807") << kMaxBrowseTotal
            << kMaxAmount << kMaxBidCount;
        // One more than the largest 32-bit int. The total and the bid count are cut to their
        // limits, while the price is below its own limit and stays exact.
        QTest::newRow("past int") << QByteArray("2147483648") << QByteArray("2147483648") << QByteArray("2147483648")
                                  << kMaxBrowseTotal << 2147483648.0 << kMaxBidCount;
        QTest::newRow("negative") << QByteArray("-5") << QByteArray("-1e308") << QByteArray("-3") << qint64(0) << 0.0
                                  << 0;
        // Counts are cut, not rounded: 7.9 gives 7 and 4.7 gives 4. The price keeps its fraction.
        QTest::newRow("fractions") << QByteArray("7.9") << QByteArray("0.5") << QByteArray("4.7") << qint64(7) << 0.5
                                   << 4;
    }

    void numbersAreKeptWithinTheirLimits()
    {
        QFETCH(QByteArray, total);
        QFETCH(QByteArray, price);
        QFETCH(QByteArray, bids);
        QFETCH(qint64, expectedTotal);
        QFETCH(double, expectedPrice);
        QFETCH(int, expectedBids);
        // Both buying options are set and the same amount is given twice, so one row checks the
        // current price and the Buy It Now price together.
        const BrowsePage page = parsedPage("{\"total\":" + total
                                           + ",\"itemSummaries\":[{\"legacyItemId\":\"5\","
                                             "\"buyingOptions\":[\"AUCTION\",\"FIXED_PRICE\"],\"price\":{\"value\":"
                                           + price + "},\"currentBidPrice\":{\"value\":" + price
                                           + "},\"bidCount\":" + bids + "}]}");
        QCOMPARE(page.total, expectedTotal);
        QCOMPARE(page.items.size(), size_t(1));
        const ListingState state = stateAt(page.items.at(0), fixedNow());
        QCOMPARE(state.currentPrice, expectedPrice);
        // A missing price reads as 0 here, which only the row with negative numbers accepts.
        QCOMPARE(state.buyItNowPrice.value_or(0), expectedPrice);
        QCOMPARE(state.bidCount, expectedBids);
    }

    // The input is in seconds and the result in milliseconds: 7200 becomes 7200000. A year would
    // be 31536000000 and is cut to the limit. Unlike a price, a lifetime given as text is not
    // converted and counts as 0.
    void tokenLifetimes_data()
    {
        QTest::addColumn<QJsonValue>("expiresIn");
        QTest::addColumn<qint64>("lifetimeMs");
        QTest::newRow("two hours") << QJsonValue(7200) << qint64(7200000);
        QTest::newRow("past 64 bits") << QJsonValue(1e300) << kMaxTokenLifetimeMs;
        QTest::newRow("a year") << QJsonValue(31536000) << kMaxTokenLifetimeMs;
        QTest::newRow("negative") << QJsonValue(-60) << qint64(0);
        QTest::newRow("text") << QJsonValue(QStringLiteral("7200")) << qint64(0);
        QTest::newRow("missing") << QJsonValue() << qint64(0);
    }

    void tokenLifetimes()
    {
        QFETCH(QJsonValue, expiresIn);
        QFETCH(qint64, lifetimeMs);
        QCOMPARE(tokenLifetimeMs(expiresIn), lifetimeMs);
    }

    void timesOutsideTheSaneYearsAreMissing_data()
    {
        QTest::addColumn<QByteArray>("created");
        QTest::addColumn<QByteArray>("ends");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs"); // 0: the next renewal after now
        const qint64 created = at("2024-02-28T10:00:00.000Z");
        const qint64 ends = at("2024-03-01T12:30:00.000Z");
        QTest::newRow("ordinary") << QByteArray("2024-02-28T10:00:00.000Z") << QByteArray("2024-03-01T12:30:00.000Z")
                                  << created << ends;
        // Taken as missing: the start is the first sighting, the end the next
        // renewal.
        QTest::newRow("far future") << QByteArray("9999-12-30T00:00:00.000Z") << QByteArray("9999-12-31T23:59:59.999Z")
                                    << kFirstSeen << qint64(0);
        // Each time is judged alone: the unusable start is replaced by the first sighting while
        // the good end is kept.
        QTest::newRow("year one") << QByteArray("0001-01-01T00:00:00.000Z") << QByteArray("2024-03-01T12:30:00.000Z")
                                  << kFirstSeen << ends;
    }

    void timesOutsideTheSaneYearsAreMissing()
    {
        QFETCH(QByteArray, created);
        QFETCH(QByteArray, ends);
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        const BrowsePage page = parsedPage("{\"itemSummaries\":[{\"legacyItemId\":\"5\",\"itemCreationDate\":\""
                                           + created + "\",\"itemEndDate\":\"" + ends + "\"}]}");
        QCOMPARE(page.items.size(), size_t(1));
        const Listing& listing = page.items.at(0);
        QCOMPARE(listing.startMs, startMs);
        // With no readable end, the test accepts any end after now and at most one renewal period
        // away, without fixing the exact moment.
        if (endMs != 0)
            QCOMPARE(listing.endMs, endMs);
        else
            QVERIFY(listing.endMs > fixedNow() && listing.endMs - kRenewalMs <= fixedNow());
        // The program reads times of exactly this form.
        QCOMPARE(serviceTime(listing.startMs).size(), 24);
        QCOMPARE(serviceTime(listing.endMs).size(), 24);
    }

    // The page count is rounded up by adding maxEntries - 1 before dividing. At the largest int
    // that sum overflows 32 bits, so it has to be made in 64; with 100 entries a page, 2147483647
    // items give 21474837 pages. A missing element reads as 0 and fails too.
    void pagesOfTheLargestTotalAreNoNegativeNumber()
    {
        SearchOutcome outcome;
        outcome.totalItems = std::numeric_limits<int>::max();
        SearchCriteria criteria;
        QDomDocument document;
        QVERIFY(document.setContent(writeSearchAnswer(outcome, criteria, fixedNow(), QStringLiteral("http://h"), {})));
        QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("TotalPages")).text().toLongLong(),
                 (qint64(std::numeric_limits<int>::max()) + criteria.maxEntries - 1) / criteria.maxEntries);
    }

    void legacyItemIds_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<qint64>("expected");
        // The legacy id wins over the itemId when both are given, so 999 is not used.
        QTest::newRow("legacy given") << "110550000001"
                                      << "v1|999|0" << qint64(110550000001);
        // Without a legacy id the middle part of the itemId is taken. The last part, 6677 in the
        // row below, does not enter the result.
        QTest::newRow("from the item id") << ""
                                          << "v1|110550000002|0" << qint64(110550000002);
        QTest::newRow("variation") << ""
                                   << "v1|4455|6677" << qint64(4455);
        // 0 stands for no usable id, whether the text is no number or the number is negative.
        QTest::newRow("none") << ""
                              << "v1|abc|0" << qint64(0);
        QTest::newRow("negative") << "-5"
                                  << "" << qint64(0);
    }

    void legacyItemIds()
    {
        QFETCH(QString, legacy);
        QFETCH(QString, itemId);
        QFETCH(qint64, expected);
        QCOMPARE(legacyItemId(legacy, itemId), expected);
    }

    void warningsThatChangeTheSearchRefuseThePage_data()
    {
        QTest::addColumn<QByteArray>("warnings");
        QTest::addColumn<QString>("code"); // empty: the page stands
        QTest::addColumn<QString>("setting");
        // The same error names its filter in two ways: here the parameter is called filterName and
        // its value is the filter, in the next row the parameter's own name is the filter. Both
        // have to lead to the setting the message names.
        QTest::newRow("a filter value, named by filterName")
            << QByteArray(R"([{"errorId":12002,"message":"The price value is invalid.",)"
                          R"("parameters":[{"name":"filterName","value":"price"}]}])")
            << "12002"
            << "price range";
        QTest::newRow("a filter value, named by the parameter")
            << QByteArray(R"([{"errorId":12002,"message":"x","parameters":[{"name":"buyingOptions","value":"{X}"}]}])")
            << "12002"
            << "listing type";
        // No parameters are given, so the error id alone has to lead to the setting.
        QTest::newRow("a price without its currency")
            << QByteArray(R"([{"errorId":12012,"message":"A valid 'price' filter ..."}])") << "12012"
            << "price range";
        QTest::newRow("the sort") << QByteArray(R"([{"errorId":12008,"message":"The 'sort' value is invalid."}])")
                                  << "12008"
                                  << "sort order";
        QTest::newRow("the category") << QByteArray(R"([{"errorId":12009}])") << "12009"
                                      << "category";
        // 12015 leaves the search as asked and is passed over, so the look through the warnings
        // must not stop at the first one.
        QTest::newRow("the second of two")
            << QByteArray(R"([{"errorId":12015,"message":"postal code ignored"},{"errorId":12016}])") << "12016"
            << "item details";
        QTest::newRow("one that leaves the search as asked")
            << QByteArray(R"([{"errorId":12015,"message":"The postal code filter value is invalid."}])") << ""
            << "";
        QTest::newRow("warnings of the wrong type") << QByteArray(R"("many")") << ""
                                                    << "";
    }

    void warningsThatChangeTheSearchRefuseThePage()
    {
        QFETCH(QByteArray, warnings);
        QFETCH(QString, code);
        QFETCH(QString, setting);
        // Trimming removes a line end after the closing brace, so that chop(1) takes the brace
        // itself. The warnings are then added as a last key and the object is closed again.
        QByteArray page = browseFixture("search_page.json").trimmed();
        page.chop(1);
        page += ",\"warnings\":" + warnings + "}";
        const BrowsePage read = parsedPage(page);
        // Warnings do not change what readBrowsePage returns as items. Whether they refuse the
        // page is decided separately by refusalOfWarnings.
        QCOMPARE(read.items.size(), size_t(3));
        const std::optional<ServiceError> refused = refusalOfWarnings(read.warnings);
        QCOMPARE(bool(refused), !code.isEmpty());
        if (!refused)
            return;
        QCOMPARE(refused->errorCode, code);
        QVERIFY2(refused->longMessage.contains(QStringLiteral("this alert's ") + setting),
                 qPrintable(refused->longMessage));
    }

    void refusalsCarryTheMarketplacesMessage()
    {
        const ServiceError error = browseErrorOf(400, browseFixture("error_400.json"));
        QCOMPARE(error.errorCode, QStringLiteral("12001"));
        QCOMPARE(error.shortMessage,
                 QStringLiteral("The call must have a valid 'q', 'category_ids', 'epid' or 'gtin' query parameter."));
        // Without a longMessage the message serves as the details.
        QVERIFY(error.longMessage.startsWith(error.shortMessage));
        QVERIFY(error.longMessage.contains(QStringLiteral("400")));
        // A body that is no JSON still has to give an error with some code, and with the HTTP
        // status in its details.
        const ServiceError plain = browseErrorOf(503, "<html>down</html>");
        QVERIFY(plain.longMessage.contains(QStringLiteral("503")));
        QVERIFY(!plain.errorCode.isEmpty());
    }

    void theCategoryTreeBecomesTheFeedsTree()
    {
        QString version;
        const std::optional<CategoryTree> tree = readCategoryTree(browseFixture("category_tree.json"), &version);
        QVERIFY(tree);
        QCOMPARE(version, QStringLiteral("119"));
        QCOMPARE(tree->all().size(), 5);
        const Category* top = tree->find(15032);
        QVERIFY(top);
        // A top-level category is its own parent, as in smallTree(), so a walk up the tree has to
        // stop there and not wait for a parent of 0.
        QCOMPARE(top->parentId, 15032);
        QCOMPARE(top->level, 1);
        QVERIFY(!top->leaf);
        const Category* chargers = tree->find(123417);
        QVERIFY(chargers);
        QCOMPARE(chargers->parentId, 9394);
        QCOMPARE(chargers->level, 3);
        QVERIFY(chargers->leaf);
        QCOMPARE(chargers->name, QStringLiteral("Chargers <& Cradles>"));
        QVERIFY(tree->isWithin(123417, 15032));
        // The root node of the answer is no category of its own and cannot be found under 0.
        QVERIFY(!tree->find(0));
        QVERIFY(!readCategoryTree("not json", &version));
        // A root without children gives no tree at all instead of an empty one.
        QVERIFY(!readCategoryTree(R"({"rootCategoryNode": {}})", &version));

        const std::optional<TreeVersion> current = readTreeVersion(browseFixture("default_tree_id.json"));
        QVERIFY(current);
        QCOMPARE(current->treeId, QStringLiteral("0"));
        QCOMPARE(current->version, QStringLiteral("119"));
        // A tree id with dots and slashes is refused, and the result is then empty although the
        // version could be read.
        QVERIFY(!readTreeVersion(R"({"categoryTreeId": "../../x", "categoryTreeVersion": "1"})"));
    }

    void keysComeFromTheEnvironmentOrAnOwnerOnlyFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("permissions"); // 0: no file, use the environment
        QTest::addColumn<bool>("accepted");
        // The comment line and the blanks around the second equals sign are deliberate: the test
        // compares the values exactly, so both have to be skipped by the reader.
        const QByteArray good = "# keys\nclient_id=Quorvel-App-PRD-1234\nclient_secret = PRD-s3cr3t-value\n";
        QTest::newRow("environment") << QByteArray() << 0 << true;
        QTest::newRow("owner-only file") << good << 0600 << true;
        QTest::newRow("variable names in the file") << QByteArray(
            "QUORVEL_BROWSE_CLIENT_ID=Quorvel-App-PRD-1234\nQUORVEL_BROWSE_CLIENT_SECRET=PRD-s3cr3t-value\n")
                                                    << 0400 << true;
        // The contents are good in this row and the next, so the read permission for others than
        // the owner is the sole reason for refusal.
        QTest::newRow("readable by the group") << good << 0640 << false;
        QTest::newRow("readable by all") << good << 0644 << false;
        // Half a pair is refused, here with permissions that are in order.
        QTest::newRow("secret missing") << QByteArray("client_id=Quorvel-App-PRD-1234\n") << 0600 << false;
    }

    void keysComeFromTheEnvironmentOrAnOwnerOnlyFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, permissions);
        QFETCH(bool, accepted);
        // Starts empty, so keys set in the environment of the machine running the tests cannot
        // reach the result.
        QProcessEnvironment environment;
        QString path;
        QTemporaryDir dir;
        if (permissions == 0) {
            environment.insert(kClientIdVariable, QStringLiteral("Quorvel-App-PRD-1234"));
            environment.insert(kClientSecretVariable, QStringLiteral("PRD-s3cr3t-value"));
        } else {
            path = dir.filePath(QStringLiteral("keys"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
            file.close();
            // Set explicitly because the mode of a new file depends on the umask. Only the four
            // bits the rows use are translated, so 0640 becomes owner read and write plus group
            // read; a row with another bit, such as group write, needs a line of its own here.
            QVERIFY(QFile::setPermissions(
                path, QFileDevice::Permissions(((permissions & 0400) ? QFileDevice::ReadOwner : 0)
                                               | ((permissions & 0200) ? QFileDevice::WriteOwner : 0)
                                               | ((permissions & 0040) ? QFileDevice::ReadGroup : 0)
                                               | ((permissions & 0004) ? QFileDevice::ReadOther : 0))));
        }
        QString error;
        const std::optional<BrowseCredentials> keys = loadBrowseCredentials(path, environment, &error);
        QCOMPARE(bool(keys), accepted);
        if (keys) {
            QCOMPARE(keys->clientId, QStringLiteral("Quorvel-App-PRD-1234"));
            QCOMPARE(keys->clientSecret, QStringLiteral("PRD-s3cr3t-value"));
        } else {
            QVERIFY(!error.isEmpty());
            // The message may say what is wrong but must not repeat any part of the keys. The
            // client id is checked as well, since the row without a secret still has one in its
            // file.
            QVERIFY(!error.contains(QStringLiteral("s3cr3t")));
            QVERIFY(!error.contains(QStringLiteral("PRD-1234")));
        }
    }
};

QUORVEL_TEST_MAIN(BrowseAnswerTest)
#include "tst_service_browse_answer.moc"

// Searching listings (filters, order, the 100-entry cap) and the answer the
// program reads.
#include "FixedMarketplace.h"
#include "ListingSearch.h"
#include "SearchAnswer.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Prefix of the picture and item links in the answers. No server listens for these tests; the
// address is only compared as text.
const QString kBase = QStringLiteral("http://127.0.0.1:8765");

// Sets the raw text and the parsed query from the same string and leaves all other criteria at
// their defaults, so a test changes only the filter it is about.
SearchCriteria criteria(const QString& keywords)
{
    SearchCriteria c;
    c.keywordText = keywords;
    c.keywords = KeywordQuery::parse(keywords);
    return c;
}

// Seven listings, all titled alike, that differ in what the filters test.
std::vector<Listing> filterFixture()
{
    // Matches the quoted phrase and ipod in the searches below, though its capitals differ, and
    // has no excluded word. Keywords thus never explain why a listing is left out.
    const QString title = QStringLiteral("Wholesale Lot ipod");
    std::vector<Listing> all;
    Listing fixed = makeListing(1, title); // 10 USD, PayPal, Players
    fixed.categoryId = 3;
    all.push_back(fixed);

    // The current price climbs with the bids from start to final price: 5 + (50 - 5) * 2 / 10 =
    // 14. The filters must use this 14, not the 5 or the 50.
    Listing auction = makeListing(2, title); // half run: 2 of 10 bids, 14 USD
    auction.format = ListingFormat::Auction;
    auction.startPrice = 5;
    auction.finalPrice = 50;
    auction.finalBids = 10;
    auction.acceptsPayPal = false;
    auction.categoryId = 4;
    all.push_back(auction);

    Listing withBuyItNow = makeListing(3, title); // no bids yet: Buy It Now offered
    withBuyItNow.format = ListingFormat::AuctionWithBuyItNow;
    withBuyItNow.startPrice = withBuyItNow.finalPrice = 20;
    withBuyItNow.buyItNowPrice = 35;
    withBuyItNow.acceptsPayPal = false;
    withBuyItNow.categoryId = 5;
    all.push_back(withBuyItNow);

    // Shares category 3 with listing 1, so only its site keeps it out of the category results.
    Listing british = makeListing(4, title);
    british.siteId = 3;
    british.currency = QStringLiteral("GBP");
    british.startPrice = 30;
    british.categoryId = 3;
    all.push_back(british);

    // This listing ended a minute ago and the next starts in a minute. They frame the running
    // time, and neither may turn up in a result.
    Listing ended = makeListing(5, title);
    ended.endMs = fixedNow() - kMinute;
    all.push_back(ended);

    Listing notYet = makeListing(6, title);
    notYet.startMs = fixedNow() + kMinute;
    all.push_back(notYet);

    // Sits directly in category 2, while listings 1 and 2 sit in 3 and 4 below it. A category
    // search has to find both kinds.
    Listing dear = makeListing(7, title);
    dear.startPrice = 100;
    dear.categoryId = 2;
    all.push_back(dear);
    return all;
}

// Keeps the order of the outcome; a caller that compares sets has to sort first.
QList<qint64> idsOf(const SearchOutcome& outcome)
{
    QList<qint64> ids;
    for (const Listing& l : outcome.items)
        ids.append(l.itemId);
    return ids;
}

// Counts nodes of every kind, text included, so whitespace between elements would shift the index.
// Past the last child, or on a node that is no element, the result is a null element.
QDomElement childAt(const QDomElement& parent, int index)
{
    QDomNode node = parent.firstChild();
    for (int i = 0; i < index && !node.isNull(); ++i)
        node = node.nextSibling();
    return node.toElement();
}

// Returns a value, so it can't use the Qt Test macros; malformed XML ends the whole run.
QDomDocument parse(const QByteArray& xml)
{
    QDomDocument doc;
    const auto result = doc.setContent(xml);
    if (!result)
        qFatal("answer is not well-formed XML");
    return doc;
}

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

private slots:
    void filters_data()
    {
        // A filter is a small command: its first word picks the criterion and the rest are its
        // arguments. The expected numbers must be in ascending order, because the found ones are
        // sorted before comparing.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<qint64>>("expected");
        // Listing 4 belongs to another site, 5 has ended and 6 has not begun, which leaves 1, 2, 3
        // and 7.
        QTest::newRow("running listings of the site") << "" << QList<qint64>{1, 2, 3, 7};
        QTest::newRow("another site") << "site 3" << QList<qint64>{4};
        QTest::newRow("fixed price only") << "fixed" << QList<qint64>{1, 7};
        // An auction with Buy It Now counts as an auction too, hence listing 3.
        QTest::newRow("auctions only") << "auctions" << QList<qint64>{2, 3};
        QTest::newRow("PayPal only") << "paypal" << QList<qint64>{1, 7};
        // Listings 2 and 3 stand at 14 and 20. Listing 1 at 10 is too cheap and listing 7 at 100
        // too dear.
        QTest::newRow("price range on the current price") << "price 12 50" << QList<qint64>{2, 3};
        // The lower bound is inclusive: listing 3 costs exactly 20. The dash leaves the maximum
        // unset.
        QTest::newRow("minimum price only") << "price 20 -" << QList<qint64>{3, 7};
        QTest::newRow("category with its descendants") << "category 2" << QList<qint64>{1, 2, 7};
        QTest::newRow("top-level category") << "category 1" << QList<qint64>{1, 2, 7};
        QTest::newRow("leaf category") << "category 5" << QList<qint64>{3};
        // A category that is not in the tree must find nothing; treating it as no filter would
        // return the whole site.
        QTest::newRow("unknown category") << "category 99" << QList<qint64>{};
        QTest::newRow("keywords still apply") << "keywords zune" << QList<qint64>{};
    }

    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QList<qint64>, expected);
        SearchCriteria c = criteria(QStringLiteral("\"wholesale lot\" ipod -list"));
        // value() gives an empty string for an index past the end, so filters with fewer words
        // need no length check.
        const QStringList parts = filter.split(QLatin1Char(' '));
        const QString kind = parts.value(0);
        if (kind == QStringLiteral("site"))
            c.siteId = parts.value(1).toInt();
        else if (kind == QStringLiteral("fixed"))
            c.itemType = ItemTypeFilter::FixedPriceOnly;
        else if (kind == QStringLiteral("auctions"))
            c.itemType = ItemTypeFilter::AuctionsOnly;
        else if (kind == QStringLiteral("paypal"))
            c.payPalOnly = true;
        else if (kind == QStringLiteral("category"))
            c.categoryId = parts.value(1).toInt();
        else if (kind == QStringLiteral("keywords"))
            c.keywords = KeywordQuery::parse(parts.value(1));
        else if (kind == QStringLiteral("price")) {
            c.priceMin = parts.value(1).toDouble();
            if (parts.value(2) != QStringLiteral("-"))
                c.priceMax = parts.value(2).toDouble();
        }
        c.sort = SortOrder::PriceLowest; // any fixed order; compared as sets below
        FixedMarketplace market(smallTree(), filterFixture());
        QList<qint64> ids = idsOf(market.search(c, fixedNow()));
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, expected);
    }

    void capsTheEntriesAndCountsEveryMatch()
    {
        std::vector<Listing> many;
        // Listing i started i minutes ago and ends in 200 - i minutes, so all 150 are running. The
        // two orders are exact opposites: listing 1 is the newest, and listing 150 ends first, in
        // 50 minutes.
        for (int i = 1; i <= 150; ++i) {
            Listing l = makeListing(i, QStringLiteral("Wholesale Lot %1 ipod").arg(i));
            l.startMs = fixedNow() - i * kMinute;
            l.endMs = fixedNow() + (200 - i) * kMinute;
            many.push_back(l);
        }
        // Lacks the word ipod; if it were counted, the total would be 151.
        many.push_back(makeListing(999, QStringLiteral("Wholesale Lot zune")));
        FixedMarketplace market(smallTree(), many);

        SearchCriteria c = criteria(QStringLiteral("\"wholesale lot\" ipod -list"));
        c.maxEntries = kMaxEntriesPerPage;
        c.sort = SortOrder::NewlyListed;
        SearchOutcome outcome = market.search(c, fixedNow());
        // The total counts the matches before the page is cut, so it stays at 150 while only 100
        // entries are returned.
        QCOMPARE(outcome.totalItems, 150);
        QCOMPARE(outcome.items.size(), 100);
        QCOMPARE(outcome.items.first().itemId, 1); // started last
        QCOMPARE(outcome.items.last().itemId, 100);

        c.sort = SortOrder::EndingSoonest;
        outcome = market.search(c, fixedNow());
        QCOMPARE(outcome.items.first().itemId, 150); // ends first
        // Counting down from 150, the hundredth entry is 150 - 99 = 51.
        QCOMPARE(outcome.items.last().itemId, 51);

        c.maxEntries = 10;
        QCOMPARE(market.search(c, fixedNow()).items.size(), 10);

        // The outcome still comes from the search with 100 entries. The answer has to report its
        // total of 150, not the number of items written.
        const QDomDocument doc = parse(writeSearchAnswer(outcome, c, fixedNow(), kBase, smallTree()));
        QCOMPARE(doc.documentElement().lastChildElement().tagName(), QStringLiteral("TotalItems"));
        QCOMPARE(doc.documentElement().lastChildElement().text(), QStringLiteral("150"));
    }

    void answerHasTheShapeTheProgramReads()
    {
        std::vector<Listing> fixture = filterFixture();
        // A reference into the vector, so nothing may be added to the fixture while it is in use.
        // Index 1 holds listing 2, the half-run auction.
        Listing& tricky = fixture.at(1);
        // Holds characters that XML must escape, and U+0001, which XML 1.0 can't carry even as a
        // reference. The writer has to drop that one, which leaves two blanks before "items" in
        // the title expected below.
        tricky.title = QStringLiteral("Lot <Errors> & \"quoted\" \x01 items");
        fixture.at(2).hasPicture = false;
        SearchOutcome outcome;
        outcome.items = {fixture.at(1), fixture.at(2)};
        outcome.totalItems = 2;
        const QByteArray xml = writeSearchAnswer(outcome, criteria(QStringLiteral("ipod")), fixedNow(), kBase,
                                                 smallTree());
        // Looks at the raw bytes, because after parsing an escaped tag could no longer be told
        // from a real one.
        QVERIFY2(!xml.contains("<Errors>"), "a title must never turn a result into an error answer");

        const QDomElement root = parse(xml).documentElement();
        QCOMPARE(root.firstChild().nodeName(), QStringLiteral("Timestamp"));
        QCOMPARE(root.firstChild().toElement().text(), QStringLiteral("2024-03-01T12:00:00.000Z"));
        // The group is looked up by position: it must stay the fifth child of the root, with a
        // single child that holds the items.
        const QDomElement group = childAt(root, 4);
        QCOMPARE(group.childNodes().size(), 1);
        const QDomNodeList items = group.firstChild().childNodes();
        QCOMPARE(items.size(), 2);

        const QDomElement auction = items.at(0).toElement();
        QCOMPARE(auction.tagName(), QStringLiteral("Item"));
        QCOMPARE(auction.firstChildElement(QStringLiteral("ItemID")).text(), QStringLiteral("2"));
        QCOMPARE(auction.firstChildElement(QStringLiteral("Title")).text(),
                 QStringLiteral("Lot <Errors> & \"quoted\"  items"));
        QCOMPARE(auction.firstChildElement(QStringLiteral("BidCount")).text(), QStringLiteral("2"));
        const QDomElement price = auction.firstChildElement(QStringLiteral("ConvertedCurrentPrice"));
        QCOMPARE(price.text(), QStringLiteral("14.00"));
        QCOMPARE(price.attribute(QStringLiteral("currencyID")), QStringLiteral("USD"));
        // What does not apply is left out and not written empty: no Buy It Now price for a plain
        // auction, and further down no picture address for a listing without a picture.
        QVERIFY(auction.firstChildElement(QStringLiteral("ConvertedBuyItNowPrice")).isNull());
        const QRegularExpression serviceTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
        QCOMPARE(auction.firstChildElement(QStringLiteral("StartTime")).text(),
                 QStringLiteral("2024-03-01T11:00:00.000Z"));
        QVERIFY(serviceTime.match(auction.firstChildElement(QStringLiteral("EndTime")).text()).hasMatch());
        const QString gallery = auction.firstChildElement(QStringLiteral("GalleryURL")).text();
        QCOMPARE(gallery, kBase + QStringLiteral("/img/2.jpg"));
        QCOMPARE(auction.firstChildElement(QStringLiteral("ViewItemURLForNaturalSearch")).text(),
                 kBase + QStringLiteral("/itm/2"));

        const QDomElement withBuyItNow = items.at(1).toElement();
        const QDomElement buyNow = withBuyItNow.firstChildElement(QStringLiteral("ConvertedBuyItNowPrice"));
        QCOMPARE(buyNow.text(), QStringLiteral("35.00"));
        QCOMPARE(buyNow.attribute(QStringLiteral("currencyID")), QStringLiteral("USD"));
        QVERIFY(withBuyItNow.firstChildElement(QStringLiteral("GalleryURL")).isNull());
    }

    void errorAnswerHasTheShapeTheProgramReads()
    {
        // The long message contains markup, which has to be escaped on writing so that it reads
        // back below as the same text and not as elements.
        const ServiceError error{error_codes::kBadSignature, QStringLiteral("Short"), QStringLiteral("Long <b>&</b>")};
        const QByteArray xml = writeErrorAnswer(error, fixedNow());
        QVERIFY(xml.contains("<Errors>"));
        const QDomElement root = parse(xml).documentElement();
        QCOMPARE(root.firstChild().nodeName(), QStringLiteral("Timestamp"));
        const QDomElement errors = root.firstChildElement(QStringLiteral("Errors"));
        QCOMPARE(errors.firstChildElement(QStringLiteral("ShortMessage")).text(), QStringLiteral("Short"));
        QCOMPARE(errors.firstChildElement(QStringLiteral("LongMessage")).text(), QStringLiteral("Long <b>&</b>"));
        QCOMPARE(errors.firstChildElement(QStringLiteral("ErrorCode")).text(), error_codes::kBadSignature);
        QCOMPARE(errors.firstChildElement(QStringLiteral("SeverityCode")).text(), QStringLiteral("Error"));
    }

    void auctionsCollectBidsAsTheyRun_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("bids");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("buyItNowOffered");
        // Buy It Now is on offer only until the first bid, so this is the only row with true.
        QTest::newRow("just started") << 0.0 << 0 << 5.0 << true;
        // One bid of ten moves the price a tenth of the way from 5 to 50: 5 + 4.5 = 9.5.
        QTest::newRow("a third in") << 0.33 << 1 << 9.5 << false;
        QTest::newRow("half way") << 0.5 << 2 << 14.0 << false;
        QTest::newRow("at the end") << 1.0 << 10 << 50.0 << false;
        // A time past the end must give the final state; carried on, price and bids would exceed
        // their final values.
        QTest::newRow("after the end") << 2.0 << 10 << 50.0 << false;
    }

    void auctionsCollectBidsAsTheyRun()
    {
        QFETCH(double, progress);
        QFETCH(int, bids);
        QFETCH(double, price);
        QFETCH(bool, buyItNowOffered);
        Listing l = makeListing(1, QStringLiteral("x"));
        l.format = ListingFormat::AuctionWithBuyItNow;
        l.startPrice = 5;
        l.finalPrice = 50;
        l.finalBids = 10;
        l.buyItNowPrice = 60;
        // Turns the fraction into a moment of the listing's run, cut to whole milliseconds.
        // Progress 2.0 lies one full run after the end.
        const ListingState state = stateAt(l, l.startMs + qint64(progress * double(l.endMs - l.startMs)));
        QCOMPARE(state.bidCount, bids);
        QCOMPARE(state.currentPrice, price);
        QCOMPARE(state.buyItNowPrice.has_value(), buyItNowOffered);
    }
};

// This macro and the .moc include must name this class and this file if either is renamed.
QUORVEL_TEST_MAIN(SearchTest)
#include "tst_service_search.moc"

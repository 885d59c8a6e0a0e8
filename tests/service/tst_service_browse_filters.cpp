// The bridge's filters against the stand-in: each one sent as the Browse API
// takes it, the marketplace's refusals and warnings as error answers, the
// feedback minimum and relists the service applies itself, and the same
// listings asked for through the simulated marketplace and through the
// bridge, answer for answer.
#include "BrowseBridgeHarness.h"
#include "BrowseListings.h"
#include "FixedMarketplace.h"
#include "ListingGenerator.h"
#include "Sites.h"
#include "TempHome.h"

#include <QDeadlineTimer>
#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// The quoted phrase and the word with a minus are the default search. The handmade lots further
// down carry "Wholesale lot" in their titles for this reason, and a title without that phrase
// would not suit these searches.
const QString kLots = QStringLiteral("\"wholesale lot\" -list");

// Each pair is split at its first equals sign, so the value may hold more of them or a list:
// "sellers=a|b" becomes the key sellers with the value a|b. A pair without an equals sign becomes
// a key with an empty value.
QueryKeys keysWith(const QStringList& pairs, const QString& keywords = kLots)
{
    QueryKeys keys = signedKeys(keywords);
    for (const QString& pair : pairs)
        keys.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return keys;
}

// The running lots of the United States site, made once.
const std::vector<Listing>& unitedStatesLots()
{
    // The static is filled on the first call and lives until the program ends, so the returned
    // reference stays good for every test and data row. Nothing may change these lots, since both
    // marketplaces are filled from them.
    static const std::vector<Listing> lots = [] {
        // These three arguments must stay the same as those of the tree handed to FixedMarketplace
        // below, so that the lots and the simulated marketplace rest on one category tree.
        const CategoryTree tree = CategoryTree::generate(20090131, 400, 5);
        const ListingGenerator generator(20090131, 2.0, tree);
        std::vector<Listing> running;
        // The scan reaches back kLongestMs from the fixed time, plus one serial as a margin, and
        // includes the serial of the fixed time itself. It only bounds the work; isActive()
        // decides which lots are kept.
        for (qint64 serial = generator.serialAt(fixedNow() - ListingGenerator::kLongestMs) - 1;
             serial <= generator.serialAt(fixedNow()); ++serial) {
            Listing l = generator.make(siteIndex(0), serial);
            if (isActive(l, fixedNow()))
                running.push_back(std::move(l));
        }
        return running;
    }();
    return lots;
}

// Looks at direct children only. A missing child gives an empty string, the same as an empty one,
// so a comparison of two answers also needs a check that the text is there at all.
QString childText(const QDomElement& item, const char* name)
{
    return item.firstChildElement(QLatin1String(name)).text();
}

// Keyed by ItemID, so an id that came twice would keep only its last element; order and repeats
// have to be checked on itemIds() instead. An id that is not in the hash gives a null element,
// whose child texts are all empty.
QHash<QString, QDomElement> itemsById(const QDomDocument& answer)
{
    QHash<QString, QDomElement> items;
    const QDomNodeList list = answer.elementsByTagName(QStringLiteral("Item"));
    for (int i = 0; i < list.size(); ++i)
        items.insert(childText(list.item(i).toElement(), "ItemID"), list.item(i).toElement());
    return items;
}

// A lot as the stand-in shows it, for the cases that need a handful.
QJsonObject lotSummary(qint64 id, const QString& seller, int score, const char* percent, const QString& title,
                       qint64 startMs, qint64 endMs)
{
    Listing l = makeListing(id, title);
    l.startMs = startMs;
    l.endMs = endMs;
    l.details.seller = seller;
    l.details.feedbackScore = score;
    l.details.country = QStringLiteral("US");
    // The summary is taken as of fixedNow(), even when a test has moved m_now on.
    QJsonObject item = itemSummaryOf(l, fixedNow(), false);
    // toObject() gives a copy, so the changed seller object has to be put back into the item. The
    // percentage is overwritten as text, which lets a test pair any score with any percentage,
    // such as 1500 with "0.0".
    QJsonObject sellerObject = item.value(QStringLiteral("seller")).toObject();
    sellerObject.insert(QStringLiteral("feedbackPercentage"), QLatin1String(percent));
    item.insert(QStringLiteral("seller"), sellerObject);
    return item;
}

// The total is the number of items given, so the page claims no further results beyond itself.
QByteArray pageOf(const QJsonArray& items)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("total"), items.size()}, {QStringLiteral("itemSummaries"), items}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// gets freshly started servers and no row sees what an earlier one left behind. Requests go by two
// routes: search() asks the bridge, and simulatedSearch() asks a second server that only the
// comparison test starts.
class BrowseFiltersTest : public QObject, protected BrowseBridgeHarness
{
    Q_OBJECT

    std::unique_ptr<FixedMarketplace> m_simulated;
    // Built on a reference to *m_simulated, so it must go first. Declaring it after the
    // marketplace gives that order on destruction, and cleanup() keeps to it as well.
    std::unique_ptr<ServiceServer> m_simulatedServer;

    // Needs m_simulatedServer to be running. An answer that is not XML is logged by its first 300
    // bytes and comes back as a document without items, which the caller's count check then turns
    // into a failure.
    QDomDocument simulatedSearch(const QueryKeys& keys)
    {
        // The path goes in with the last arg(), so percent escapes in it are not taken for place
        // markers.
        const Answer answer = collect(m_client.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_simulatedServer->port()).arg(searchPath(keys))))));
        QDomDocument document;
        if (!document.setContent(answer.body))
            qWarning("unreadable answer: %s", answer.body.left(300).constData());
        return document;
    }

    // The bridge's own result, for criteria no request of the program makes.
    std::optional<SearchResult> bridgeResultOf(const SearchCriteria& criteria)
    {
        // The result may come only once the event loop has run, so the loop below keeps handling
        // events in 10 ms steps. After 20 seconds without a result the optional is returned empty,
        // and callers must test it before they read the error.
        std::optional<SearchResult> result;
        m_market->startSearch(criteria, m_now, [&result](const SearchResult& r) { result = r; });
        QDeadlineTimer deadline(20000);
        while (!result && !deadline.hasExpired())
            QTest::qWait(10);
        return result;
    }

private slots:
    void init()
    {
        startStandInAndBridge();
        // The default reply draws on all the generated lots, and its predicate holds none back. It
        // reads m_now at each request, so it follows a test that moves the clock. Tests that need
        // a handful of lots put their own reply in its place.
        m_standIn->searchReply = [this](const BrowseStandIn::Asked& a) {
            return listingsReply(a, unitedStatesLots(), m_now, [](const Listing&) { return true; });
        };
    }
    void cleanup()
    {
        // The server goes before the marketplace it refers to.
        m_simulatedServer.reset();
        m_simulated.reset();
        stopAll();
    }

    // The keys column is what a program's request carries; the parts column is what must then
    // stand in the filter parameter, in that order, after the listing type's part.
    void eachFilterIsSentAsTheContractWritesIt_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("only these sellers") << QStringList{"sellers=Bulk.Deals-247|mega_lots_usa"}
                                            << QStringList{"sellers:{Bulk.Deals-247|mega_lots_usa}"};
        QTest::newRow("never these") << QStringList{"excludeSellers=a1b2c3d4e5f6g7h8"}
                                     << QStringList{"excludeSellers:{a1b2c3d4e5f6g7h8}"};
        QTest::newRow("a country") << QStringList{"itemLocationCountry=CN"} << QStringList{"itemLocationCountry:CN"};
        // Four keys make five parts: the delivery option is added by the bridge and comes before
        // the area.
        QTest::newRow("local pickup") << QStringList{"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=25",
                                                     "pickupRadiusUnit=mi"}
                                      << QStringList{"deliveryOptions:{SELLER_ARRANGED_LOCAL_PICKUP}",
                                                     "pickupCountry:US", "pickupPostalCode:10001", "pickupRadius:25",
                                                     "pickupRadiusUnit:mi"};
        QTest::newRow("conditions") << QStringList{"conditionIds=1000|3000"} << QStringList{"conditionIds:{1000|3000}"};
        // There is no key by that name on the marketplace's side: free shipping is asked for as a
        // highest delivery cost of 0.
        QTest::newRow("free shipping") << QStringList{"freeShipping=True"} << QStringList{"maxDeliveryCost:0"};
        QTest::newRow("ships to") << QStringList{"deliveryCountry=GB"} << QStringList{"deliveryCountry:GB"};
        // An empty parts list means that nothing about feedback may be sent, not that the key is
        // ignored; its effect is tested further down.
        QTest::newRow("a feedback minimum is the service's own")
            << QStringList{"minFeedbackScore=100"} << QStringList{};
        QTest::newRow("no filter") << QStringList{} << QStringList{};
    }

    void eachFilterIsSentAsTheContractWritesIt()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, parts);
        const QDomDocument answer = search(keysWith(keys));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
        const QStringList sent = BrowseStandIn::filterParts(
            m_standIn->searches().last().query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded));
        // The listing type's filter first, as before; the rest only when set.
        QCOMPARE(sent, QStringList{QStringLiteral("buyingOptions:{AUCTION|FIXED_PRICE}")} + parts);
    }

    // The same lots through the simulated marketplace and through the bridge
    // in front of a marketplace holding them: the same items, in the same
    // order, with the same details. The feedback minimum is applied after
    // the page comes back, so the bridge may answer a first part of it.
    void theSameLotsAnswerAlikeThroughBothMarketplaces_data()
    {
        // With whole set, the bridge must answer the full list of ids; without it, a first part of
        // that list is enough.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("whole");
        QHash<QString, int> lotsOf;
        for (const Listing& l : unitedStatesLots())
            lotsOf[l.details.seller] += 1;
        // The seller with the most lots is picked so that the row for a single seller can pass the
        // check for more than 20 items. Dereferencing a QHash iterator gives the value, so
        // max_element compares the counts, and key() then gives the name.
        const QString biggest = std::max_element(lotsOf.begin(), lotsOf.end()).key();
        QTest::newRow("only a seller") << QStringList{"sellers=" + biggest} << true;
        QTest::newRow("never a seller") << QStringList{"excludeSellers=" + biggest} << true;
        QTest::newRow("located in China") << QStringList{"itemLocationCountry=CN"} << true;
        QTest::newRow("pickup near New York")
            << QStringList{"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=40", "pickupRadiusUnit=km"}
            << true;
        QTest::newRow("new or open box") << QStringList{"conditionIds=1000|1500"} << true;
        QTest::newRow("free shipping") << QStringList{"freeShipping=True"} << true;
        QTest::newRow("ships to Britain") << QStringList{"deliveryCountry=GB"} << true;
        QTest::newRow("all at once, details asked")
            << QStringList{"itemDetails=True", "conditionIds=1000", "freeShipping=True", "deliveryCountry=GB",
                           "itemLocationCountry=CN"}
            << true;
        QTest::newRow("feedback of 1,000 and 99 %")
            << QStringList{"minFeedbackScore=1000", "minPositivePercent=99"} << false;
    }

    void theSameLotsAnswerAlikeThroughBothMarketplaces()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, whole);
        m_simulated = std::make_unique<FixedMarketplace>(CategoryTree::generate(20090131, 400, 5), unitedStatesLots());
        // The clock is passed as a function reading m_now, so this server and the bridge's search
        // work with the same time.
        m_simulatedServer = std::make_unique<ServiceServer>(
            *m_simulated, ServiceServer::EditionSettings{QStringLiteral("9.9"), {}, {}, {}}, [this] { return m_now; });
        QString error;
        // Port 0 lets the system pick a free port, which simulatedSearch() then reads from port().
        QVERIFY(m_simulatedServer->start(QHostAddress::LocalHost, 0, &error) > 0);

        // One word: the stand-in matches words as the service does, so the
        // pages compare (a phrase is checked on the titles after the page).
        const QDomDocument simulated = simulatedSearch(keysWith(keys, QStringLiteral("lot")));
        const QDomDocument bridged = search(keysWith(keys, QStringLiteral("lot")));
        QCOMPARE(text(bridged, "Ack"), QStringLiteral("Success"));
        const QStringList simulatedIds = itemIds(simulated);
        const QStringList bridgedIds = itemIds(bridged);
        // Without a fair number of items the comparison would prove little; two empty answers
        // would match.
        QVERIFY(simulatedIds.size() > 20);
        if (whole)
            QCOMPARE(bridgedIds, simulatedIds);
        else
            QCOMPARE(bridgedIds, simulatedIds.mid(0, bridgedIds.size()));
        // An empty list is a first part of any list, so the bridge's own count needs a floor.
        QVERIFY(bridgedIds.size() > 10);

        const QHash<QString, QDomElement> simulatedItems = itemsById(simulated);
        const QHash<QString, QDomElement> bridgedItems = itemsById(bridged);
        for (const QString& id : bridgedIds) {
            const QDomElement a = simulatedItems.value(id);
            const QDomElement b = bridgedItems.value(id);
            // A field missing from both answers compares as equal below. These two must be
            // present, so they are checked for text first.
            QVERIFY(!childText(b, "SellerUserID").isEmpty() && !childText(b, "ConditionID").isEmpty());
            // A field that neither answer has, as Distance may be without a pickup area, counts as
            // alike. The message names the field, the item and both texts, since the loop alone
            // would not show which one differed.
            for (const char* name : {"Title", "EndTime", "StartTime", "SellerUserID", "SellerFeedbackScore",
                                     "SellerPositivePercent", "Country", "PostalCode", "ConditionID",
                                     "ConditionDisplayName", "ShippingCost", "OriginTime", "Distance"})
                QVERIFY2(childText(a, name) == childText(b, name),
                         qPrintable(QStringLiteral("%1 of %2: %3 and %4")
                                        .arg(QLatin1String(name), id, childText(a, name), childText(b, name))));
            // Lots the simulated marketplace shows as LocalPickup are not held to the same type
            // through the bridge; for all others the types must match.
            if (childText(a, "ShippingType") != QLatin1String("LocalPickup"))
                QCOMPARE(childText(b, "ShippingType"), childText(a, "ShippingType"));
        }
    }

    void theMarketplacesRefusalsAreTheChecksError_data()
    {
        QTest::addColumn<int>("sellers");
        QTest::addColumn<bool>("countryAndPickup");
        QTest::addColumn<QString>("code");
        QTest::newRow("251 sellers") << 251 << false << "12032";
        QTest::newRow("a country and a pickup area") << 0 << true << "12517";
    }

    // The service refuses these itself; should they reach the marketplace
    // anyway, its refusal is the answer, never a search without them.
    void theMarketplacesRefusalsAreTheChecksError()
    {
        QFETCH(int, sellers);
        QFETCH(bool, countryAndPickup);
        QFETCH(QString, code);
        // The criteria are filled in directly rather than through request keys, because a request
        // like this would be stopped before it reached the marketplace.
        SearchCriteria criteria;
        criteria.keywords = KeywordQuery::parse(kLots);
        // Gives seller0 to seller250 for the first row, and leaves the list empty for the second.
        for (int i = 0; i < sellers; ++i)
            criteria.filters.sellers << QStringLiteral("seller%1").arg(i);
        if (countryAndPickup) {
            criteria.filters.itemCountry = QStringLiteral("US");
            criteria.filters.pickup = PickupArea{QStringLiteral("US"), QStringLiteral("10001"), 10,
                                                 DistanceUnit::Miles};
        }
        const std::optional<SearchResult> result = bridgeResultOf(criteria);
        // The first half also covers a search that ran out of time, where there is no result to
        // read.
        QVERIFY(result && result->error);
        QCOMPARE(result->error->errorCode, code);
        // The status in the message shows that the refusal came back from the marketplace's side
        // and was not made up from the criteria alone.
        QVERIFY2(result->error->longMessage.contains(QStringLiteral("(status 400)")),
                 qPrintable(result->error->longMessage));
        QVERIFY(result->outcome.items.isEmpty());
    }

    void anUnknownSellerEndsTheSearch()
    {
        m_standIn->sellerKnown = [](const QString& name) { return name != QLatin1String("nobody.here"); };
        // One of the two sellers is known, and the search still has to fail as a whole: going on
        // with the known one, or without the list, would give the user lots that were not asked
        // for.
        const QDomDocument answer = search(keysWith({"sellers=Bulk.Deals-247|nobody.here"}));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Failure"));
        QCOMPARE(text(answer, "ErrorCode"), QStringLiteral("12003"));
        QVERIFY2(text(answer, "LongMessage").contains(QStringLiteral("did not apply this alert's seller list")),
                 qPrintable(text(answer, "LongMessage")));
        QVERIFY(itemIds(answer).isEmpty());
        // Exactly one log line, naming the site, the code and the filter that was refused.
        QCOMPARE(m_log.filter(QStringLiteral("marketplace-warning EBAY_US 12003 refused=sellers")).size(), 1);
    }

    void theFeedbackMinimumIsTheServicesOwn()
    {
        const qint64 start = fixedNow() - kHour;
        const qint64 end = fixedNow() + kHour;
        const QJsonArray items{lotSummary(110550000011, QStringLiteral("quiet.seller"), 1500, "0.0",
                                          QStringLiteral("Wholesale lot a"), start, end),
                               lotSummary(110550000012, QStringLiteral("Good_Seller"), 800, "99.1",
                                          QStringLiteral("Wholesale lot b"), start, end),
                               lotSummary(110550000013, QStringLiteral("so-so"), 800, "97.9",
                                          QStringLiteral("Wholesale lot c"), start, end),
                               lotSummary(110550000014, QStringLiteral("brand.new"), 0, "0.0",
                                          QStringLiteral("Wholesale lot d"), start, end)};
        // The reply ignores the filters asked for and gives back all four lots, so whatever is
        // left out of the answer was left out by the service.
        m_standIn->searchReply = [&items](const BrowseStandIn::Asked&) { return StandInReply{200, pageOf(items)}; };
        const QDomDocument answer = search(keysWith({"minPositivePercent=98"}));
        // With a minimum of 98, 99.1 passes and 97.9 does not. A percentage of 0.0 is judged by
        // the score beside it: with a score of 1500 the lot stays, with a score of 0 it goes.
        QCOMPARE(itemIds(answer), (QStringList{"110550000011", "110550000012"}));
        // The total counts what is left after the service's own check, 2, not the 4 the page gave.
        QCOMPARE(text(answer, "TotalItems"), QStringLiteral("2"));
        m_now += 2 * kMinute;
        // Only the score of 1500 reaches 1000; the two lots at 800 and the one at 0 fall away.
        QCOMPARE(itemIds(search(keysWith({"minFeedbackScore=1000"}))), QStringList{"110550000011"});
    }

    // Without the marketplace's first-listing date, a lot the same seller
    // lists again with the same words after the first one ended is a
    // relist; the same lot listed twice at once is two lots.
    void aRelistWithoutItsOriginDateIsKnownBySellerAndWords()
    {
        const QString title = QStringLiteral("Wholesale Lot 25 Phone Cases - Mixed");
        const qint64 firstStart = fixedNow() - 2 * 24 * kHour;
        const qint64 firstEnd = fixedNow() + kHour;
        QJsonArray items{
            lotSummary(110550000021, QStringLiteral("Bulk.Deals-247"), 900, "99.0", title, firstStart, firstEnd)};
        // The handler holds a reference to items, so assigning a new array below changes the next
        // reply without setting another handler.
        m_standIn->searchReply = [&items](const BrowseStandIn::Asked&) { return StandInReply{200, pageOf(items)}; };
        // This first search has to come before the second: it is how the service gets to know the
        // lot, its seller and its words.
        const QDomDocument first = search(keysWith({"itemDetails=True"}));
        // With nothing earlier to go by, a lot's origin is its own start.
        QCOMPARE(text(first, "OriginTime"), serviceTime(firstStart));

        // Now an hour past the first lot's end. The relist began ten minutes after that end, so it
        // has been running for 50 minutes.
        m_now = firstEnd + kHour;
        const qint64 relistStart = firstEnd + 10 * kMinute;
        // A day before the fixed time, while the first lot still had 25 hours to run, so the two
        // overlap.
        const qint64 twinStart = fixedNow() - 24 * kHour;
        // The seller's name differs in case, and the title in case, the dash and the exclamation
        // mark. The words are the same, and that has to be enough for a match.
        items = QJsonArray{lotSummary(110550000031, QStringLiteral("bulk.deals-247"), 900, "99.0",
                                      QStringLiteral("WHOLESALE LOT 25 PHONE CASES MIXED!"), relistStart,
                                      relistStart + 3 * 24 * kHour),
                           lotSummary(110550000041, QStringLiteral("Bulk.Deals-247"), 900, "99.0", title, twinStart,
                                      twinStart + 3 * 24 * kHour)};
        const QHash<QString, QDomElement> later = itemsById(search(keysWith({"itemDetails=True"})));
        // The relist takes over the first lot's start, not its own.
        QCOMPARE(childText(later.value("110550000031"), "OriginTime"), serviceTime(firstStart));
        // Same seller and same title, but it started before the first lot ended, so it keeps its
        // own start.
        QCOMPARE(childText(later.value("110550000041"), "OriginTime"), serviceTime(twinStart));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class; without it the meta-object code would be missing at link time.
QUORVEL_TEST_MAIN(BrowseFiltersTest)
#include "tst_service_browse_filters.moc"

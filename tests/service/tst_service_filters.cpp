// Searches limited by seller, feedback, place, condition and shipping on the
// simulated marketplace: the request keys, their refusals, the lots each
// filter lets through, the sellers and places the lots come from, relists
// of unsold lots, and the answer's new elements.
#include "Conditions.h"
#include "ListingGenerator.h"
#include "SearchAnswer.h"
#include "SearchRequest.h"
#include "ServiceTestSupport.h"
#include "SimulatedMarketplace.h"
#include "Sites.h"
#include "TempHome.h"

#include <QDomDocument>
#include <QHash>
#include <QSet>
#include <QTest>
#include <functional>
#include <numeric>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Cuts each pair at its first equals sign, so a value may hold more of them: "a=b=c" gives the key
// "a" and the value "b=c". "excludeSellers=" gives the key with an empty value, which one of the
// refusal rows relies on.
QueryKeys keysWith(const QStringList& pairs, const QString& keywords = QStringLiteral("lot"))
{
    QueryKeys keys = signedKeys(keywords);
    for (const QString& pair : pairs)
        keys.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return keys;
}

// Gives either the criteria or the error answer, so a caller has to see which one it holds before
// using std::get, which throws on the wrong one.
std::variant<SearchCriteria, ServiceError> parsed(const QStringList& pairs)
{
    return parseSearchRequest(keysWith(pairs));
}

// Numbers from 0, so manyNames(251) runs from seller0 to seller250. The names are well formed and
// differ, which leaves their number as the reason for a refusal.
QString manyNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("seller%1").arg(i);
    return names.join(QLatin1Char('|'));
}

// One marketplace for the whole test: its sellers and lots are made once.
SimulatedMarketplace& market()
{
    // runningLots repeats these four numbers to make its own tree and generator. Change them in
    // both places, or a seller picked there may not exist in this marketplace.
    static SimulatedMarketplace simulated(SimulatedMarketplace::Settings{20090131, 2.0, 400, 5});
    return simulated;
}

// Takes the whole way from request keys through the parser to the search. A refused request aborts
// the run, so that it is not mistaken for a search that found nothing.
QList<Listing> found(const QStringList& pairs, int siteId = 0)
{
    QueryKeys keys = keysWith(pairs);
    keys.insert(QStringLiteral("siteID"), QString::number(siteId));
    const auto request = parseSearchRequest(keys);
    if (const auto* error = std::get_if<ServiceError>(&request))
        qFatal("unexpected error answer: %s", qPrintable(error->longMessage));
    return market().search(std::get<SearchCriteria>(request), fixedNow()).items;
}

// Every running lot of a site, made one by one from the generator.
std::vector<Listing> runningLots(int siteId)
{
    const CategoryTree tree = CategoryTree::generate(20090131, 400, 5);
    const ListingGenerator generator(20090131, 2.0, tree);
    std::vector<Listing> lots;
    // Starts kLongestMs before now and one serial earlier still, so that lots at the edge are not
    // missed. The range may be too wide without harm, since isActive decides below which lots are
    // kept.
    for (qint64 serial = generator.serialAt(fixedNow() - ListingGenerator::kLongestMs) - 1;
         serial <= generator.serialAt(fixedNow()); ++serial) {
        // The generator counts sites by index, not by site id, hence the conversion.
        Listing l = generator.make(siteIndex(siteId), serial);
        if (isActive(l, fixedNow()))
            lots.push_back(std::move(l));
    }
    return lots;
}

using LotTest = std::function<bool(const Listing&)>;

} // namespace

// QTest::addColumn and QFETCH carry the predicate in a QVariant, which needs its type registered.
// The macro has to stand outside any namespace and before the first use of the type in a data
// table.
Q_DECLARE_METATYPE(LotTest)

class ServiceFiltersTest : public QObject
{
    Q_OBJECT

private slots:
    // Gives the filter keys in one request, so that reading one cannot disturb another.
    // itemLocationCountry is left out because it is refused together with a pickup area, as a row
    // of badFilterValuesAreRefused shows.
    void theFilterKeysAreRead()
    {
        const auto request = parsed({"sellers=Bulk.Deals-247|mega_lots_usa", "excludeSellers=a1b2c3d4e5f6g7h8",
                                     "minFeedbackScore=500", "minPositivePercent=98.5", "conditionIds=1000|3000",
                                     "freeShipping=True", "deliveryCountry=GB", "pickupCountry=US",
                                     "pickupPostalCode=10001", "pickupRadius=25", "pickupRadiusUnit=mi"});
        // Has to come before std::get, which would throw if the request had been refused. The
        // reference taken next points into request and is good as long as that lives.
        QVERIFY(std::holds_alternative<SearchCriteria>(request));
        const ListingFilters& f = std::get<SearchCriteria>(request).filters;
        // The capitals are kept as typed; matching without regard to case is left to the search.
        QCOMPARE(f.sellers, (QStringList{"Bulk.Deals-247", "mega_lots_usa"}));
        QCOMPARE(f.excludedSellers, QStringList{"a1b2c3d4e5f6g7h8"});
        QCOMPARE(f.minFeedbackScore, 500);
        QCOMPARE(f.minPositivePercent, 98.5);
        QCOMPARE(f.conditionIds, (QList<int>{1000, 3000}));
        QVERIFY(f.freeShippingOnly);
        QCOMPARE(f.deliveryCountry, QStringLiteral("GB"));
        QVERIFY(f.pickup);
        QCOMPARE(f.pickup->postalCode, QStringLiteral("10001"));
        QCOMPARE(f.pickup->radius, 25);
        QVERIFY(f.pickup->unit == DistanceUnit::Miles);
        QVERIFY(f.any());
        // Without any of the keys nothing is limited and no detail is asked for.
        QVERIFY(!std::get<SearchCriteria>(parsed({})).filters.wantsDetails());
        // itemDetails limits nothing, yet asks for the details in the answer, as a filter does by
        // itself.
        QVERIFY(std::get<SearchCriteria>(parsed({"itemDetails=True"})).filters.wantsDetails());
    }

    // Never an alert silently widened: a value the service cannot use is an
    // error answer, not a search without it.
    void badFilterValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("named");
        QTest::newRow("251 sellers") << QStringList{"sellers=" + manyNames(251)} << "sellers";
        QTest::newRow("251 sellers excluded") << QStringList{"excludeSellers=" + manyNames(251)} << "excludeSellers";
        QTest::newRow("a comma in a name") << QStringList{"sellers=one,two"} << "sellers";
        QTest::newRow("a quote in a name") << QStringList{"sellers=\"one\""} << "sellers";
        QTest::newRow("an empty list") << QStringList{"sellers=|"} << "sellers";
        QTest::newRow("no names at all") << QStringList{"excludeSellers="} << "excludeSellers";
        // The other three pickup keys are usable, so the blank in the postal code is what must be
        // named. The rows for the radius are built the same way.
        QTest::newRow("a postal code with a blank")
            << QStringList{"pickupCountry=GB", "pickupPostalCode=LS1 3AD", "pickupRadius=10", "pickupRadiusUnit=mi"}
            << "pickupPostalCode";
        QTest::newRow("a radius of 0") << QStringList{"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=0",
                                                      "pickupRadiusUnit=mi"}
                                       << "pickupRadius";
        QTest::newRow("a radius of 100,000")
            << QStringList{"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=100000", "pickupRadiusUnit=km"}
            << "pickupRadius";
        // The radius and its unit are missing here, but the error names pickupCountry, the key
        // that opens the area.
        QTest::newRow("half a pickup area")
            << QStringList{"pickupCountry=US", "pickupPostalCode=10001"} << "pickupCountry";
        // The country code for Britain is GB, which other rows use with success; UK is refused
        // rather than translated.
        QTest::newRow("an unknown country") << QStringList{"itemLocationCountry=UK"} << "itemLocationCountry";
        QTest::newRow("no country at all") << QStringList{"deliveryCountry=ZZ"} << "deliveryCountry";
        QTest::newRow("a condition that does not exist") << QStringList{"conditionIds=1000|1234"} << "conditionIds";
        // Both the country and the pickup area are usable alone. It is their combination that is
        // refused, and itemLocationCountry is the key blamed.
        QTest::newRow("a country and a pickup area")
            << QStringList{"itemLocationCountry=US", "pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=5",
                           "pickupRadiusUnit=mi"}
            << "itemLocationCountry";
        QTest::newRow("a negative score") << QStringList{"minFeedbackScore=-1"} << "minFeedbackScore";
        QTest::newRow("a percentage above 100") << QStringList{"minPositivePercent=100.5"} << "minPositivePercent";
        // The key is given as "True" where it is accepted, so another word for yes is an error and
        // not read as false.
        QTest::newRow("free shipping as a word") << QStringList{"freeShipping=yes"} << "freeShipping";
    }

    // The key is looked for with its quotation marks, so a message about "pickupRadiusUnit" would
    // not pass for one about "pickupRadius".
    void badFilterValuesAreRefused()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, named);
        const auto request = parsed(keys);
        const auto* error = std::get_if<ServiceError>(&request);
        QVERIFY(error);
        QCOMPARE(error->errorCode, error_codes::kBadValue);
        QVERIFY2(error->longMessage.contains(QLatin1Char('"') + named + QLatin1Char('"')),
                 qPrintable(error->longMessage));
    }

    // Each filter lets through only the lots it asks for, and leaves out
    // some an unlimited search finds.
    void eachFilterGivesOnlyMatchingLots_data()
    {
        // Pairs a filter's keys with a predicate that judges a lot by its own fields, apart from
        // the search code. The rows are made from a live search, so the seller used is one that is
        // sure to have lots.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<LotTest>("wanted");
        const QList<Listing> all = found({});
        const QString top = all.first().details.seller;
        // The name is sent in capitals to show that case does not matter, and next to an unknown
        // one to show that this does not empty the result. The predicate holds its own copy of
        // top, because it runs after this function has returned.
        QTest::newRow("only these sellers") << QStringList{"sellers=" + top.toUpper() + "|nobody.here"}
                                            << LotTest([top](const Listing& l) { return l.details.sellerIs(top); });
        QTest::newRow("never this seller") << QStringList{"excludeSellers=" + top}
                                           << LotTest([top](const Listing& l) { return !l.details.sellerIs(top); });
        QTest::newRow("a feedback score of 1,000")
            << QStringList{"minFeedbackScore=1000"}
            << LotTest([](const Listing& l) { return *l.details.feedbackScore >= 1000; });
        QTest::newRow("99.5 % positive") << QStringList{"minPositivePercent=99.5"} << LotTest([](const Listing& l) {
            // A percentage of 0 with a score above 0 stands for no recent ratings, so such a lot
            // passes: a score of 1500 with 0.0 is kept, a score of 0 with 0.0 is not.
            return *l.details.positivePercent >= 99.5
                   || (*l.details.positivePercent == 0.0 && *l.details.feedbackScore > 0);
        });
        QTest::newRow("located in China") << QStringList{"itemLocationCountry=CN"}
                                          << LotTest([](const Listing& l) { return l.details.country == "CN"; });
        QTest::newRow("located at home") << QStringList{"itemLocationCountry=US"}
                                         << LotTest([](const Listing& l) { return l.details.country == "US"; });
        // Being near is not enough: the lot must offer local pickup too. Of the simulated places,
        // Newark is the one expected within this radius, so a new place near New York would need
        // this predicate changed.
        QTest::newRow("pickup within 50 miles of New York")
            << QStringList{"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=50", "pickupRadiusUnit=mi"}
            << LotTest([](const Listing& l) { return l.details.localPickup && l.location.startsWith("Newark"); });
        QTest::newRow("new") << QStringList{"conditionIds=1000"}
                             << LotTest([](const Listing& l) { return l.details.conditionId == 1000; });
        QTest::newRow("used or for parts")
            << QStringList{"conditionIds=3000|7000"}
            << LotTest([](const Listing& l) { return l.details.conditionId == 3000 || l.details.conditionId == 7000; });
        // The type and the cost are checked together, so a lot marked free that still has a cost
        // fails.
        QTest::newRow("free shipping") << QStringList{"freeShipping=True"} << LotTest([](const Listing& l) {
            return l.details.shippingType == ShippingType::Free && *l.details.shippingCost == 0.0;
        });
        // A lot that ships worldwide need not list GB among its countries, so either one is
        // enough.
        QTest::newRow("ships to Britain")
            << QStringList{"deliveryCountry=GB"}
            << LotTest([](const Listing& l) { return l.details.shipsWorldwide || l.details.shipsTo.contains("GB"); });
    }

    // Looks at the filter from both sides: what it lets through must match, and the unlimited
    // search must hold something that does not.
    void eachFilterGivesOnlyMatchingLots()
    {
        QFETCH(QStringList, keys);
        QFETCH(LotTest, wanted);
        const QList<Listing> limited = found(keys);
        // Without this check a filter that lets nothing through would pass, as the loop below
        // would have no lot to test.
        QVERIFY(!limited.isEmpty());
        for (const Listing& l : limited)
            QVERIFY2(wanted(l), qPrintable(QString::number(l.itemId)));
        const QList<Listing> all = found({});
        // Shows that the predicate can fail on this marketplace. If every lot met it, the loop
        // above would prove nothing about the filter.
        QVERIFY(std::any_of(all.begin(), all.end(), [&](const Listing& l) { return !wanted(l); }));
    }

    void aPercentageOfNoughtWithAScoreMeansNoRatingsLately_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no ratings lately") << 1500 << 0.0 << true;
        QTest::newRow("high enough") << 800 << 99.1 << true;
        QTest::newRow("too low") << 800 << 97.9 << false;
        QTest::newRow("a new seller") << 0 << 0.0 << false;
    }

    // Calls feedbackEnough directly with a minimum of 98.0 and no minimum score, so the percentage
    // rule alone decides. 99.1 is kept and 97.9 is not; 0.0 is kept with a score of 1500 and
    // refused with a score of 0.
    void aPercentageOfNoughtWithAScoreMeansNoRatingsLately()
    {
        QFETCH(int, score);
        QFETCH(double, percent);
        QFETCH(bool, kept);
        ListingDetails details;
        details.feedbackScore = score;
        details.positivePercent = percent;
        ListingFilters filters;
        filters.minPositivePercent = 98.0;
        QCOMPARE(feedbackEnough(details, filters), kept);
    }

    // The sellers of a site: many, a few of them with most of the lots,
    // named as the marketplace's users are, with feedback of every kind.
    void sellersLookLikeTheMarketplacesOwn()
    {
        // Uses all running lots of the United States site rather than a search answer, since
        // shares and counts need the whole population.
        const std::vector<Listing> lots = runningLots(0);
        QHash<QString, int> lotsOf;
        int abroad = 0;
        int noRatingsLately = 0;
        int newSellers = 0;
        int biggest = 0;
        for (const Listing& l : lots) {
            const ListingDetails& d = l.details;
            // Counted under the name in lower case, so that spellings differing only in case are
            // one seller.
            lotsOf[d.seller.toLower()] += 1;
            abroad += d.country != QLatin1String("US") ? 1 : 0;
            noRatingsLately += *d.positivePercent == 0.0 && *d.feedbackScore > 0 ? 1 : 0;
            newSellers += *d.feedbackScore < 5 ? 1 : 0;
            biggest = std::max(biggest, *d.feedbackScore);
            QVERIFY(isConditionId(d.conditionId));
            // Hong Kong has no postal codes, so lots from there may leave it empty.
            QVERIFY(!d.postalCode.isEmpty() || d.country == QLatin1String("HK"));
        }
        // The lower bound also guards the sum below: a failed check leaves the test here, so
        // counts is known to have more than 20 entries when the first 20 are added up.
        QVERIFY2(lotsOf.size() > 1000 && lotsOf.size() <= SellerPool::kSize,
                 qPrintable(QString::number(lotsOf.size())));
        QList<int> counts = lotsOf.values();
        // Largest first, so that the first twenty entries are the biggest sellers.
        std::sort(counts.begin(), counts.end(), std::greater<>());
        const int topTwenty = std::accumulate(counts.begin(), counts.begin() + 20, 0);
        // The division is of whole numbers: with 4005 lots the twenty would have to hold more than
        // 400.
        QVERIFY2(topTwenty > int(lots.size()) / 10, "a few sellers hold many lots");
        // The recorded answers of the United States site had 92 of 212 lots in China.
        const double shareAbroad = double(abroad) / double(lots.size());
        // 92 of 212 is about 0.43, which lies between the two bounds with room for the chance in
        // the generated lots.
        QVERIFY2(shareAbroad > 0.3 && shareAbroad < 0.55, qPrintable(QString::number(shareAbroad)));
        QVERIFY(noRatingsLately > 0 && newSellers > 0 && biggest > 50000);
        const QStringList names = lotsOf.keys();
        // The names here are in lower case, which leaves these signs as they were.
        for (const char* sign : {".", "-", "_"})
            QVERIFY(std::any_of(names.begin(), names.end(), [sign](const QString& n) { return n.contains(sign); }));
        QVERIFY(std::any_of(lots.begin(), lots.end(),
                            [](const Listing& l) { return l.details.seller != l.details.seller.toLower(); }));
        // Some sellers of the United States site go by their immutable id.
        QVERIFY(std::any_of(lots.begin(), lots.end(),
                            [](const Listing& l) { return l.details.seller == l.details.sellerUserId; }));
        // One condition goes by several names.
        QSet<QString> namesOfNew;
        for (const Listing& l : lots) {
            if (l.details.conditionId == 1000)
                namesOfNew.insert(l.details.conditionName);
        }
        // The names gathered all belong to condition 1000, so a set of three or more shows that
        // the name cannot stand in for the id.
        QVERIFY(namesOfNew.size() >= 3);
    }

    void aSellerIsFoundByNameOrImmutableId()
    {
        const std::vector<Listing> lots = runningLots(0);
        // Some sellers have a name equal to their immutable id. For one of those both searches
        // below would be the same, so the test picks a seller where they differ.
        const auto byId = std::find_if(lots.begin(), lots.end(),
                                       [](const Listing& l) { return l.details.seller != l.details.sellerUserId; });
        QVERIFY(byId != lots.end());
        const QList<Listing> byName = found({"sellers=" + byId->details.seller});
        // In capitals, to show that the id is matched without regard to case, as the name is.
        const QList<Listing> byImmutableId = found({"sellers=" + byId->details.sellerUserId.toUpper()});
        QVERIFY(!byName.isEmpty());
        // Compares the number of lots and the first one, not the whole lists. The check before it
        // keeps first() from being called on an empty list.
        QCOMPARE(byName.size(), byImmutableId.size());
        QCOMPARE(byName.first().itemId, byImmutableId.first().itemId);
    }

    // A lot that did not sell comes back under a new id: the same seller,
    // the same words, a start after the first one ended, and the first
    // one's time as its origin.
    void unsoldLotsComeBackAsRelists()
    {
        QSet<qint64> ids;
        int relists = 0;
        // A copy, because the parsed request is a temporary and because the page size and the
        // order are changed below.
        SearchCriteria all = std::get<SearchCriteria>(parsed({}));
        all.maxEntries = kMaxEntriesPerPage;
        // Two orders give two different pages of running lots, and so more chances to meet a
        // relist.
        for (const int sort : {int(SortOrder::NewlyListed), int(SortOrder::EndingSoonest)}) {
            all.sort = SortOrder(sort);
            for (const Listing& l : market().search(all, fixedNow()).items) {
                // A lot whose origin is its own start was never relisted. The set keeps a relist
                // that turns up in both orders from being counted and checked twice.
                if (l.details.originMs == l.startMs || ids.contains(l.itemId))
                    continue;
                ids.insert(l.itemId);
                ++relists;
                int site = -1;
                qint64 serial = -1;
                // The id of a relist holds the site and serial of the lot it came from. itemIdOf
                // turns these back into the first lot's own id, under which the marketplace must
                // still find it although it has ended.
                QVERIFY(ListingGenerator::decodeRelistId(l.itemId, &site, &serial));
                const std::optional<Listing> first = market().item(ListingGenerator::itemIdOf(site, serial),
                                                                   fixedNow());
                QVERIFY(first);
                // No bids on the first lot is what makes it unsold.
                QCOMPARE(first->finalBids, 0);
                QVERIFY(first->endMs <= l.startMs);
                QCOMPARE(l.details.originMs, first->startMs);
                QCOMPARE(l.details.seller, first->details.seller);
                QCOMPARE(l.titleWords, first->titleWords);
                QVERIFY(l.itemId != first->itemId);
                // Both prices are taken at the start of the lot they belong to, before time can
                // move them. The relist may start at the same price or lower, never higher.
                QVERIFY(stateAt(l, l.startMs).currentPrice <= stateAt(*first, first->startMs).currentPrice);
                // Fetching the relist by its id must lead to the same lot the search gave, here
                // judged by the title.
                const std::optional<Listing> again = market().item(l.itemId, fixedNow());
                QVERIFY(again);
                QCOMPARE(again->title, l.title);
            }
        }
        QVERIFY2(relists > 0, "the newest and the soonest ending lots hold relists");
    }

    void theAnswerCarriesTheDetailsOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("details");
        QTest::newRow("a search without the new keys") << QStringList{} << false;
        QTest::newRow("details asked") << QStringList{"itemDetails=True"} << true;
        QTest::newRow("a filter") << QStringList{"freeShipping=True"} << true;
    }

    // Searches and writes the answer with the same criteria, since it is the criteria that tell
    // the writer whether to add the details. The last row shows that a filter brings them without
    // itemDetails.
    void theAnswerCarriesTheDetailsOnlyWhenAsked()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, details);
        const auto request = parsed(keys);
        const SearchCriteria& criteria = std::get<SearchCriteria>(request);
        const SearchOutcome outcome = market().search(criteria, fixedNow());
        QDomDocument answer;
        QVERIFY(answer.setContent(
            writeSearchAnswer(outcome, criteria, fixedNow(), QStringLiteral("http://h"), market().categories())));
        // Every lot says these; a postal code, a shipping cost, where it ships
        // and a distance only where there is one.
        const QStringList always = {"SellerUserID", "SellerFeedbackScore", "SellerPositivePercent", "Country",
                                    "LocalPickup",  "ConditionID",         "ConditionDisplayName",  "ShippingType",
                                    "OriginTime",   "ReturnsAccepted"};
        // Checks 14 names. With details, the 10 in always must occur as often as there are lots,
        // and the other four are not counted. Without details the count must be 0 for all 14, so
        // older requests get no new elements.
        for (const QString& name : always + QStringList{"PostalCode", "ShippingCost", "ShipsTo", "Distance"}) {
            const int count = answer.elementsByTagName(name).size();
            QVERIFY2(details ? (count == outcome.items.size() || !always.contains(name)) : count == 0,
                     qPrintable(name));
        }
        QVERIFY(answer.elementsByTagName(QStringLiteral("Errors")).isEmpty());
        // Without details there are no such elements to compare below.
        if (!details)
            return;
        // Each element is a direct child of its Item, as the program reads them.
        const QDomElement item = answer.elementsByTagName(QStringLiteral("Item")).item(0).toElement();
        // The first Item in the XML is compared with the first lot of the outcome, so the writer
        // has to keep the order. firstChildElement does not look deeper, so an element nested
        // further down would give an empty text and fail.
        const Listing& first = outcome.items.first();
        QCOMPARE(item.firstChildElement("SellerUserID").text(), first.details.seller);
        QCOMPARE(item.firstChildElement("ConditionID").text(), QString::number(first.details.conditionId));
        QCOMPARE(item.firstChildElement("OriginTime").text(), serviceTime(first.details.originMs));
        QCOMPARE(item.firstChildElement("Country").text(), first.details.country);
    }

    // The distance depends on the point the search starts from, so it needs a pickup area in the
    // request. This follows it from the request keys through the search into the XML.
    void aPickupSearchTellsTheDistance()
    {
        const auto request = parsed(
            {"pickupCountry=US", "pickupPostalCode=10001", "pickupRadius=30", "pickupRadiusUnit=km"});
        const SearchCriteria& criteria = std::get<SearchCriteria>(request);
        const SearchOutcome outcome = market().search(criteria, fixedNow());
        // The checks on the first lot's elements need at least one lot in the answer.
        QVERIFY(!outcome.items.isEmpty());
        QDomDocument answer;
        QVERIFY(answer.setContent(
            writeSearchAnswer(outcome, criteria, fixedNow(), QStringLiteral("http://h"), market().categories())));
        const QDomElement distance = answer.elementsByTagName(QStringLiteral("Distance")).item(0).toElement();
        // The unit has to be the one asked for; the request uses km here, where the other pickup
        // rows that find lots use miles.
        QCOMPARE(distance.attribute(QStringLiteral("unit")), QStringLiteral("km"));
        // Newark lies some 14 km from the middle of Manhattan.
        QVERIFY2(distance.text().toDouble() > 10 && distance.text().toDouble() < 30, qPrintable(distance.text()));
        QCOMPARE(answer.elementsByTagName(QStringLiteral("LocalPickup")).item(0).toElement().text(),
                 QStringLiteral("true"));
    }
};

QUORVEL_TEST_MAIN(ServiceFiltersTest)
#include "tst_service_filters.moc"

// The service in bridge mode against a local stand-in of the marketplace:
// the token flow, shared and split calls, the day's budget, refusals, the
// category feed from the Taxonomy API, and answers that never wait for
// each other. The stand-in answers from the JSON fixtures in browse/.
#include "BrowseBridgeHarness.h"
#include "TempHome.h"

#include <QBuffer>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

constexpr qint64 kDay = 24 * kHour;

// Builds a search answer with one item per id, whose total is the number of ids given. The title
// is filled in before the last marker, so it must not hold a percent sign followed by a digit,
// which would be taken for a marker too.
QByteArray itemsJson(const QList<int>& ids, const QString& title)
{
    QStringList items;
    // The last digit of the id becomes the last digit of the creation day: id 21 gives 2024-02-21.
    // The days run from the 20th to the 29th, which all exist because 2024 is a leap year.
    for (const int id : ids)
        items << QStringLiteral(R"({"itemId":"v1|%1|0","title":"%2 %1","price":{"value":"10.00","currency":"USD"},)"
                                R"("buyingOptions":["FIXED_PRICE"],"itemCreationDate":"2024-02-2%3T10:00:00.000Z"})")
                     .arg(id)
                     .arg(title)
                     .arg(id % 10);
    // The items go in last, so nothing inside them can be mistaken for a marker.
    return QStringLiteral(R"({"total":%1,"itemSummaries":[%2]})").arg(ids.size()).arg(items.join(',')).toUtf8();
}

// One item summary with every field a search answers, each as long as the
// contract lets it be or longer: what a page of the extended answer weighs
// at its heaviest.
QJsonObject heaviestItem(qint64 id, int descriptionLength)
{
    const auto money = [](const char* value) {
        return QJsonObject{{QStringLiteral("value"), QLatin1String(value)}, {QStringLiteral("currency"), "USD"}};
    };
    // The item id and the number both go into the address, so no two pictures of a page share one.
    // The list below uses 0 to 23, the thumbnail 98 and the main image 99.
    const auto picture = [id](int n) {
        return QJsonObject{
            {QStringLiteral("imageUrl"),
             QStringLiteral("https://i.ebayimg.com/images/g/AbCdEfGhIjKlMnOp/s-l1600-%1-%2.jpg").arg(id).arg(n)}};
    };
    QJsonArray pictures;
    for (int n = 0; n < 24; ++n)
        pictures.append(picture(n));
    QJsonArray categories;
    for (int n = 0; n < 4; ++n)
        categories.append(QJsonObject{{QStringLiteral("categoryId"), QString::number(9355 + n)},
                                      {QStringLiteral("categoryName"), QStringLiteral("Cell Phones & Smartphones")}});
    const QString itemId = QString::number(id);
    // The length of the short description is what callers vary; the other fields keep their weight
    // whatever it is. The title is padded with x to 80 characters, and the user name and the city
    // are filler of 64 and 40 characters.
    return QJsonObject{
        {QStringLiteral("itemId"), QStringLiteral("v1|%1|0").arg(itemId)},
        {QStringLiteral("legacyItemId"), itemId},
        {QStringLiteral("title"), QStringLiteral("Wholesale lot phone cases ").leftJustified(80, QLatin1Char('x'))},
        {QStringLiteral("shortDescription"), QString(descriptionLength, QLatin1Char('d'))},
        {QStringLiteral("leafCategoryIds"), QJsonArray{QStringLiteral("9355")}},
        {QStringLiteral("categories"), categories},
        {QStringLiteral("image"), picture(99)},
        {QStringLiteral("thumbnailImages"), QJsonArray{picture(98)}},
        {QStringLiteral("additionalImages"), pictures},
        {QStringLiteral("price"), money("1234.56")},
        {QStringLiteral("currentBidPrice"), money("1000.00")},
        {QStringLiteral("bidCount"), 12},
        {QStringLiteral("buyingOptions"), QJsonArray{QStringLiteral("AUCTION"), QStringLiteral("FIXED_PRICE")}},
        {QStringLiteral("itemHref"),
         QStringLiteral("https://api.ebay.com/buy/browse/v1/item/v1%7C") + itemId + QStringLiteral("%7C0")},
        {QStringLiteral("itemWebUrl"), QStringLiteral("https://www.ebay.com/itm/") + itemId
                                           + QStringLiteral("?hash=item1234567890:g:AbCdEfGhIjKlMnOp")},
        {QStringLiteral("itemAffiliateWebUrl"), QStringLiteral("https://www.ebay.com/itm/") + itemId
                                                    + QStringLiteral("?mkevt=1&mkcid=1&mkrid=711-53200-19255-0"
                                                                     "&campid=5338000000&toolid=10001")},
        {QStringLiteral("seller"), QJsonObject{{QStringLiteral("username"), QString(64, QLatin1Char('s'))},
                                               {QStringLiteral("feedbackPercentage"), QStringLiteral("99.9")},
                                               {QStringLiteral("feedbackScore"), 123456},
                                               {QStringLiteral("sellerAccountType"), QStringLiteral("BUSINESS")}}},
        {QStringLiteral("condition"), QStringLiteral("New with box")},
        {QStringLiteral("conditionId"), QStringLiteral("1000")},
        {QStringLiteral("itemLocation"), QJsonObject{{QStringLiteral("city"), QString(40, QLatin1Char('c'))},
                                                     {QStringLiteral("stateOrProvince"), QStringLiteral("Texas")},
                                                     {QStringLiteral("postalCode"), QStringLiteral("752**")},
                                                     {QStringLiteral("country"), QStringLiteral("US")}}},
        {QStringLiteral("shippingOptions"),
         QJsonArray{QJsonObject{{QStringLiteral("shippingCostType"), QStringLiteral("FIXED")},
                                {QStringLiteral("shippingCost"), money("12.00")},
                                {QStringLiteral("minEstimatedDeliveryDate"), "2024-03-05T08:00:00.000Z"},
                                {QStringLiteral("maxEstimatedDeliveryDate"), "2024-03-09T08:00:00.000Z"}}}},
        {QStringLiteral("marketingPrice"),
         QJsonObject{{QStringLiteral("originalPrice"), money("1500.00")},
                     {QStringLiteral("discountPercentage"), QStringLiteral("18")},
                     {QStringLiteral("discountAmount"), money("265.44")},
                     {QStringLiteral("priceTreatment"), QStringLiteral("STRIKETHROUGH")}}},
        {QStringLiteral("qualifiedPrograms"), QJsonArray{QStringLiteral("AUTHENTICITY_GUARANTEE")}},
        {QStringLiteral("itemCreationDate"), QStringLiteral("2024-02-28T10:00:00.000Z")},
        {QStringLiteral("itemOriginDate"), QStringLiteral("2024-02-28T10:00:00.000Z")},
        {QStringLiteral("itemEndDate"), QStringLiteral("2024-03-02T10:00:00.000Z")},
        {QStringLiteral("listingMarketplaceId"), QStringLiteral("EBAY_US")},
        {QStringLiteral("adultOnly"), false},
        {QStringLiteral("availableCoupons"), false},
        {QStringLiteral("priorityListing"), true},
        {QStringLiteral("topRatedBuyingExperience"), true}};
}

// Fills a page with kMaxEntriesPerPage items under consecutive ids, so that none is lost as a
// duplicate of another. The indented form adds line breaks and blanks to each field, which makes
// the page heavier than compact JSON would be.
QByteArray heaviestPage(int descriptionLength)
{
    QJsonArray items;
    for (int i = 0; i < kMaxEntriesPerPage; ++i)
        items.append(heaviestItem(110550000000LL + i, descriptionLength));
    return QJsonDocument(QJsonObject{{QStringLiteral("href"), QString(300, QLatin1Char('h'))},
                                     {QStringLiteral("total"), 1000000},
                                     {QStringLiteral("next"), QString(300, QLatin1Char('n'))},
                                     {QStringLiteral("limit"), 100},
                                     {QStringLiteral("offset"), 0},
                                     {QStringLiteral("itemSummaries"), items}})
        .toJson(QJsonDocument::Indented);
}

} // namespace

class BrowseBridgeTest : public QObject, protected BrowseBridgeHarness
{
    Q_OBJECT

private slots:
    void init() { startStandInAndBridge(); }
    void cleanup() { stopAll(); }

    void itemsReachTheProgramsAnswer()
    {
        const QDomDocument answer = search(signedKeys(kPhoneSearch));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
        QCOMPARE(itemIds(answer).size(), 3);
        QCOMPARE(text(answer, "TotalItems"), QStringLiteral("3"));
        // The markup and the ampersand must come back as plain text after the XML has been parsed.
        // If the bridge did not escape them, the b element would be read as part of the document.
        QCOMPARE(text(answer, "Title"), QStringLiteral("Wholesale Lot 25 Phone Cases <b>Mixed</b> & New"));
        // Ending soonest first: the auction ends today.
        QCOMPARE(itemIds(answer).first(), QStringLiteral("110550000001"));

        const QList<BrowseStandIn::Asked> asked = m_standIn->searches();
        QCOMPARE(asked.size(), 1);
        // The value is compared decoded, so the test does not depend on how the blanks were
        // written in the address.
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                 QStringLiteral("wholesale lot phone"));
        QCOMPARE(asked.first().marketplace, QByteArray("EBAY_US"));
        QCOMPARE(asked.first().authorization, QByteArray("Bearer token-1"));
    }

    void exclusionsAreAppliedToTheTitles()
    {
        const QDomDocument answer = search(signedKeys(QStringLiteral("phone -chargers")));
        QCOMPARE(itemIds(answer), (QStringList{QStringLiteral("110550000001"), QStringLiteral("110550000003")}));
        // The total is that of the items left after the exclusion, so it agrees with the two ids
        // above.
        QCOMPARE(text(answer, "TotalItems"), QStringLiteral("2"));
        // With the descriptions searched, wanted words need not be in the title.
        QueryKeys keys = signedKeys(QStringLiteral("charger -stands"));
        keys.insert(QStringLiteral("descriptionSearch"), QStringLiteral("True"));
        // Both items are kept although the word asked for may stand in the description alone; the
        // exclusion is still applied.
        QCOMPARE(itemIds(search(keys)).size(), 2);
    }

    void theTokenIsReusedRenewedBeforeItExpiresAndOnceOnRefusal()
    {
        // The searches in this test use different words, because an identical one could be
        // answered from the kept result and would show nothing about the token.
        search(signedKeys(QStringLiteral("phone")));
        search(signedKeys(QStringLiteral("lot")));
        QCOMPARE(m_standIn->tokensIssued, 1);
        QCOMPARE(m_standIn->searches().size(), 2);

        // Shortly before it expires the token is renewed.
        m_now += 7200 * 1000 - BrowseClient::kTokenMarginMs + 1000;
        search(signedKeys(QStringLiteral("cases")));
        QCOMPARE(m_standIn->tokensIssued, 2);
        QCOMPARE(m_standIn->searches().last().authorization, QByteArray("Bearer token-2"));

        // Withdrawn early: refused once, renewed, asked again.
        m_standIn->validTokens.clear();
        const QDomDocument renewed = search(signedKeys(QStringLiteral("stands")));
        QCOMPARE(text(renewed, "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->tokensIssued, 3);
        const QList<BrowseStandIn::Asked> asked = m_standIn->searches();
        // The last two requests are the same search sent twice: first with the withdrawn token,
        // then with the fresh one. The program sees just the success.
        QCOMPARE(asked.at(asked.size() - 2).authorization, QByteArray("Bearer token-2"));
        QCOMPARE(asked.last().authorization, QByteArray("Bearer token-3"));

        // Refused again after the renewal: an error, not a loop.
        m_standIn->searchReply = [](const BrowseStandIn::Asked&) {
            // This reply refuses whatever token is sent, so renewing cannot help.
            return StandInReply{401, R"({"errors":[{"errorId":1001,"message":"Invalid access token"}]})", 0};
        };
        const int before = int(m_standIn->searches().size());
        const QDomDocument refused = search(signedKeys(QStringLiteral("boxes")));
        QCOMPARE(text(refused, "Ack"), QStringLiteral("Failure"));
        QCOMPARE(text(refused, "LongMessage"), QStringLiteral("Invalid access token (status 401)"));
        // Two requests are the limit: the first attempt and one repeat after the renewal. A larger
        // number would mean that the bridge goes on renewing against an endpoint that keeps
        // refusing, at the cost of the day's budget.
        QCOMPARE(m_standIn->searches().size(), before + 2);
    }

    void theExtendedFieldsFillTheLocationAndTheDescriptions()
    {
        const QDomDocument answer = search(signedKeys(kPhoneSearch));
        QCOMPARE(text(answer, "Location"), QStringLiteral("Dallas, Texas, US"));
        // Without EXTENDED in the request the answer would lack the short description, on which
        // the exclusion below depends.
        QCOMPARE(m_standIn->searches().first().query.queryItemValue(QStringLiteral("fieldgroups")),
                 QStringLiteral("MATCHING_ITEMS,EXTENDED"));
        // With the descriptions searched, an exclusion found only in the
        // short description drops the item.
        QueryKeys keys = signedKeys(QStringLiteral("phone -scratches"));
        keys.insert(QStringLiteral("descriptionSearch"), QStringLiteral("True"));
        QCOMPARE(itemIds(search(keys)), (QStringList{QStringLiteral("110550000003"), QStringLiteral("110550000002")}));
    }

    void aFullPageOfTheExtendedAnswerStaysWithinTheReadCap_data()
    {
        QTest::addColumn<int>("descriptionLength");
        // The contract's own example of a short description is 330
        // characters; the field has no published limit.
        QTest::newRow("descriptions as in the contract's example") << 330;
        QTest::newRow("descriptions of 4,000 characters") << 4000;
    }

    void aFullPageOfTheExtendedAnswerStaysWithinTheReadCap()
    {
        QFETCH(int, descriptionLength);
        const QByteArray page = heaviestPage(descriptionLength);
        // A length of zero leaves the description empty, which gives the page's weight without it
        // for the log line below.
        const QByteArray withoutExtended = heaviestPage(0);
        qInfo("100 items with every field: %lld bytes; with the extended fields: %lld bytes (cap %lld)",
              qint64(withoutExtended.size()), qint64(page.size()), BrowseMarketplace::kSearchAnswerCap);
        // The page has to fit into a quarter of the cap, not just below it, so that answers can
        // grow without being cut off as too large.
        QVERIFY(page.size() * 4 < BrowseMarketplace::kSearchAnswerCap);
        m_standIn->searchReply = [page](const BrowseStandIn::Asked&) { return StandInReply{200, page, 0}; };
        const QDomDocument answer = search(signedKeys(QStringLiteral("phone")));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Success"));
        // The count shows that the whole page was read and parsed; a cut-off answer would not be
        // valid JSON.
        QCOMPARE(itemIds(answer).size(), kMaxEntriesPerPage);
    }

    void callsCarryTheSitesLanguageAndBuyersCountry()
    {
        // One site number decides three headers at once: 71 has to give the marketplace EBAY_FR,
        // the language fr-FR and the country FR. In the last one the equals sign after country is
        // percent-encoded, since it belongs to the value of contextualLocation.
        QueryKeys keys = signedKeys(kPhoneSearch);
        keys.insert(QStringLiteral("siteID"), QStringLiteral("71"));
        QCOMPARE(text(search(keys), "Ack"), QStringLiteral("Success"));
        const BrowseStandIn::Asked asked = m_standIn->searches().last();
        QCOMPARE(asked.marketplace, QByteArray("EBAY_FR"));
        QCOMPARE(asked.acceptLanguage, QByteArray("fr-FR"));
        QCOMPARE(asked.endUserContext, QByteArray("contextualLocation=country%3DFR"));
    }

    void aSiteTheMarketplaceDoesNotServeIsToldNotSearched_data()
    {
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("name");
        QTest::newRow("Canada") << "2"
                                << "Canada";
        QTest::newRow("eBay Motors") << "100"
                                     << "eBay Motors";
        QTest::newRow("Belgium") << "123"
                                 << "Belgium";
        QTest::newRow("Hong Kong") << "201"
                                   << "Hong Kong";
        QTest::newRow("India") << "203"
                               << "India";
    }

    void aSiteTheMarketplaceDoesNotServeIsToldNotSearched()
    {
        QFETCH(QString, siteId);
        QFETCH(QString, name);
        QueryKeys keys = signedKeys(kPhoneSearch);
        keys.insert(QStringLiteral("siteID"), siteId);
        const QDomDocument answer = search(keys);
        // The marketplace would answer from EBAY_US without a word: no call.
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Failure"));
        QCOMPARE(text(answer, "ErrorCode"), QStringLiteral("25"));
        QVERIFY2(text(answer, "LongMessage").contains(QStringLiteral("does not serve the %1 site").arg(name)),
                 qPrintable(text(answer, "LongMessage")));
        // The list of all recorded requests is checked here, not just the searches.
        QVERIFY(m_standIn->asked.isEmpty());
    }

    void aCategoryAloneIsSearchedAsTheMarketplaceAllows()
    {
        // A leaf category without keywords, descriptions searched: no
        // description filter without words (the API refuses it with 12516).
        QueryKeys keys = signedKeys(QStringLiteral("-list"));
        keys.insert(QStringLiteral("categoryID"), QStringLiteral("9355"));
        keys.insert(QStringLiteral("descriptionSearch"), QStringLiteral("True"));
        QCOMPARE(text(search(keys), "Ack"), QStringLiteral("Success"));
        const BrowseStandIn::Asked asked = m_standIn->searches().last();
        QVERIFY(!asked.query.hasQueryItem(QStringLiteral("q")));
        QVERIFY(!asked.query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded)
                     .contains(QStringLiteral("searchInDescription")));
        // A top-level category needs keywords: the marketplace's 409 reaches
        // the program in its own words.
        keys.insert(QStringLiteral("categoryID"), QStringLiteral("267"));
        const QDomDocument refused = search(keys);
        QCOMPARE(text(refused, "Ack"), QStringLiteral("Failure"));
        // The marketplace's own error number is handed on unchanged, so the program can tell this
        // refusal from one made by the bridge.
        QCOMPARE(text(refused, "ErrorCode"), QStringLiteral("12013"));
        QVERIFY2(text(refused, "LongMessage").startsWith(QStringLiteral("Top level category browsing is not allowed.")),
                 qPrintable(text(refused, "LongMessage")));
    }

    void identicalSearchesShareOneCall()
    {
        // Two at once, then one more shortly after: one call.
        QNetworkReply* first = send(searchPath(signedKeys(kPhoneSearch, QStringLiteral("1"))));
        QNetworkReply* second = send(searchPath(signedKeys(kPhoneSearch, QStringLiteral("2"))));
        QCOMPARE(collect(first).status, 200);
        QCOMPARE(collect(second).status, 200);
        m_now += 30 * 1000;
        // At 30 s the kept answer still serves. The further 31 s make it 61 s old, and then the
        // same search costs a new call.
        QCOMPARE(itemIds(search(signedKeys(kPhoneSearch))).size(), 3);
        QCOMPARE(m_standIn->searches().size(), 1);
        m_now += 31 * 1000;
        search(signedKeys(kPhoneSearch));
        QCOMPARE(m_standIn->searches().size(), 2);
    }

    void aLongQueryIsSplitAndMergedWithoutDuplicates()
    {
        // Each call finds its own items and one of the next call's.
        int call = 0;
        // Call n finds 10n, 10n+1 and 10(n+1). Three calls give 10, 11, 20, then 20, 21, 30, then
        // 30, 31, 40. The counter is captured by reference so that it goes on from one call to the
        // next.
        m_standIn->searchReply = [&call](const BrowseStandIn::Asked&) {
            ++call;
            return StandInReply{200,
                                itemsJson({call * 10, call * 10 + 1, (call + 1) * 10}, QStringLiteral("phone lot")), 0};
        };
        // The settings are, in order, the calls allowed per day, the time limit of a call in
        // milliseconds, the calls allowed for one search and the client secret.
        startBridge({100, 5000, 3, kClientSecret});
        QStringList variants;
        for (int i = 0; i < 40; ++i)
            variants << QStringLiteral("phone%1x").arg(i);
        variants << QStringLiteral("phone");
        const QDomDocument answer = search(signedKeys(QLatin1Char('(') + variants.join(QLatin1Char(',')) + ')'));
        const int calls = int(m_standIn->searches().size());
        // The limit of three calls per search is reached before the variants run out. What is left
        // over is dropped, and the log must say so, which the last check looks for.
        QCOMPARE(calls, 3);
        for (const BrowseStandIn::Asked& asked : m_standIn->searches())
            QVERIFY(asked.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).size() <= kBrowseKeywordLimit);
        const QStringList ids = itemIds(answer);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        // Of the nine items received, 20 and 30 come twice, so seven remain: two for each call and
        // the last call's extra one.
        QCOMPARE(ids.size(), 2 * calls + 1);
        QVERIFY(std::any_of(m_log.begin(), m_log.end(),
                            [](const QString& line) { return line.contains(QStringLiteral("not searched")); }));
    }

    void theDaysBudgetIsKept()
    {
        // A budget of two calls a day lets the third search run into the limit.
        startBridge({2, 5000, 5, kClientSecret});
        QCOMPARE(text(search(signedKeys(QStringLiteral("phone"))), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(search(signedKeys(QStringLiteral("lot"))), "Ack"), QStringLiteral("Success"));
        const QDomDocument spent = search(signedKeys(QStringLiteral("cases")));
        QCOMPARE(text(spent, "Ack"), QStringLiteral("Failure"));
        QVERIFY2(text(spent, "LongMessage").contains(QStringLiteral("spent today's 2 marketplace calls")),
                 qPrintable(text(spent, "LongMessage")));
        QCOMPARE(m_standIn->searches().size(), 2);
        m_now += kDay;
        QCOMPARE(text(search(signedKeys(QStringLiteral("cases"))), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->searches().size(), 3);
        // One line per outbound call, with its cost.
        const QStringList calls = m_log.filter(QStringLiteral(" marketplace-call search EBAY_US status=200"));
        QCOMPARE(calls.size(), 3);
        // The first line shows the count after the call it reports, one of the two allowed.
        QVERIFY(calls.first().contains(QStringLiteral("cost=1 calls-today=1/2")));
        // A token for each day.
        QCOMPARE(m_log.filter(QStringLiteral(" marketplace-call token status=200")).size(), 2);
    }

    void refusalsBecomeErrorAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The marketplace's own number, 12001, is passed on where its body can be read. The rows
        // below have no such body and get the bridge's numbers: 21 for an error page, 20 for an
        // unreadable success, 23 for an answer that is too large or too late.
        QTest::newRow("the marketplace's refusal") << 400 << browseFixture("error_400.json") << 0 << "12001"
                                                   << "must have a valid 'q', 'category_ids'";
        QTest::newRow("a page of the wrong kind") << 500 << QByteArray("<html>oops</html>") << 0 << "21"
                                                  << "status 500";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0 << "20"
                                  << "could not be read";
        // Nine mebibytes of blanks go past the read cap, so the answer is given up for its size
        // before its content matters.
        QTest::newRow("too large") << 200 << QByteArray(9 * 1024 * 1024, ' ') << 0 << "23"
                                   << "larger than";
        QTest::newRow("too slow") << 200 << browseFixture("search_page.json") << 3000 << "23"
                                  << "no answer within 1 s";
    }

    void refusalsBecomeErrorAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The short limit keeps the slow row quick, and its message names the one second set here.
        startBridge({100, 1000, 5, kClientSecret});
        m_standIn->searchReply = [=](const BrowseStandIn::Asked&) { return StandInReply{status, body, delayMs}; };
        const QDomDocument answer = search(signedKeys(kPhoneSearch));
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Failure"));
        QCOMPARE(text(answer, "ErrorCode"), code);
        QVERIFY2(text(answer, "LongMessage").contains(message), qPrintable(text(answer, "LongMessage")));
        // An identical search a moment later shares the failure, without a call.
        const qsizetype calls = m_standIn->searches().size();
        m_standIn->searchReply = [](const BrowseStandIn::Asked&) {
            return StandInReply{200, browseFixture("search_page.json"), 0};
        };
        m_now += 10 * 1000;
        QCOMPARE(text(search(signedKeys(kPhoneSearch, QStringLiteral("2"))), "ErrorCode"), code);
        QCOMPARE(m_standIn->searches().size(), calls);
        // Once the failure has lapsed, the next search asks again.
        m_now += BrowseMarketplace::Settings().failureKeptForMs;
        // The failure is now 10 s older than the time it may be kept. Had it stayed longer, this
        // search would still fail although the marketplace has recovered.
        QCOMPARE(text(search(signedKeys(kPhoneSearch)), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->searches().size(), calls + 1);
    }

    void aFilterTheMarketplaceIgnoresEndsTheSearch_data()
    {
        // Each entry is a request key and its value joined by an equals sign. The refused filter
        // is the marketplace's name for the setting, while the last column is the wording the user
        // gets to read.
        QTest::addColumn<QStringList>("extraKeys");
        QTest::addColumn<QString>("refusedFilter");
        QTest::addColumn<QString>("setting");
        QTest::newRow("price range") << QStringList{"priceMin=5", "priceMax=20"} << "price"
                                     << "price range";
        QTest::newRow("lowest price only") << QStringList{"priceMin=7.5"} << "price"
                                           << "price range";
        QTest::newRow("listing type") << QStringList{"itemType=AuctionItemsOnly"} << "buyingOptions"
                                      << "listing type";
        QTest::newRow("description search") << QStringList{"descriptionSearch=True"} << "searchInDescription"
                                            << "description search";
    }

    void aFilterTheMarketplaceIgnoresEndsTheSearch()
    {
        QFETCH(QStringList, extraKeys);
        QFETCH(QString, refusedFilter);
        QFETCH(QString, setting);
        // The marketplace answers 200 with its items and a warning: the
        // filter was not applied, so the items are not limited by it.
        m_standIn->refusedFilterValues = {refusedFilter};
        QueryKeys keys = signedKeys(kPhoneSearch);
        // The text is cut at the first equals sign, so priceMin=7.5 becomes the key priceMin with
        // the value 7.5.
        for (const QString& pair : extraKeys)
            keys.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const QDomDocument answer = search(keys);
        QCOMPARE(text(answer, "Ack"), QStringLiteral("Failure"));
        QCOMPARE(text(answer, "ErrorCode"), QStringLiteral("12002"));
        QVERIFY2(text(answer, "LongMessage").contains(QStringLiteral("did not apply this alert's ") + setting),
                 qPrintable(text(answer, "LongMessage")));
        // Handing on the items beside the error would let offers through that the alert's own
        // limits rule out.
        QVERIFY(itemIds(answer).isEmpty());
        // Exactly one line is expected, and it names the filter so that the log shows which
        // setting was refused.
        QCOMPARE(m_log.filter(QStringLiteral("marketplace-warning EBAY_US 12002 refused=") + refusedFilter).size(), 1);
        // The same search without the refused setting is answered.
        m_standIn->refusedFilterValues.clear();
        m_now += 5 * 60 * 1000;
        QCOMPARE(text(search(signedKeys(kPhoneSearch)), "Ack"), QStringLiteral("Success"));
    }

    void otherAnswersDoNotWaitForTheMarketplace()
    {
        m_standIn->searchReply = [](const BrowseStandIn::Asked&) {
            return StandInReply{200, browseFixture("search_page.json"), 1500};
        };
        QNetworkReply* slow = send(searchPath(signedKeys(kPhoneSearch)));
        // The pause lets the bridge receive the search and pass it on, so the next request really
        // arrives while the marketplace call is open.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        const Answer update = collect(send(QStringLiteral("/updates.php")));
        QCOMPARE(update.status, 200);
        // The search needs about 1300 ms more at this point. An update request that had to queue
        // behind it could not be done within 1000 ms.
        QVERIFY(clock.elapsed() < 1000);
        // This shows that the two overlapped; if the search had already ended, the time measured
        // above would prove nothing.
        QVERIFY(!slow->isFinished());
        QCOMPARE(collect(slow).status, 200);
    }

    void keysNeverReachALogLineOrAnAnswer()
    {
        // A wrong secret makes the token request itself fail, a path on which the secret could
        // slip into the message or the log.
        startBridge({100, 5000, 5, QStringLiteral("PRD-wrong-secret-value")});
        const QDomDocument refused = search(signedKeys(kPhoneSearch));
        QCOMPARE(text(refused, "Ack"), QStringLiteral("Failure"));
        QVERIFY2(text(refused, "LongMessage").contains(QStringLiteral("client authentication failed")),
                 qPrintable(text(refused, "LongMessage")));
        startBridge();
        search(signedKeys(kPhoneSearch));
        // Withdrawing the token forces a refusal and a renewal, so both token-1 and token-2 pass
        // through the code that logs calls.
        m_standIn->validTokens.clear();
        search(signedKeys(QStringLiteral("lot")));
        // An empty log would pass the search for secrets below without proving anything.
        QVERIFY(m_log.size() > 5);
        // The log and the refused answer are searched as one text, so a secret in either of them
        // fails the test and is named.
        const QString everything = m_log.join(QLatin1Char('\n'))
                                   + QString::fromUtf8(QDomDocument(refused).toByteArray());
        for (const QString& secret : {kClientId, kClientSecret, QStringLiteral("PRD-wrong-secret-value"),
                                      QStringLiteral("token-1"), QStringLiteral("token-2")})
            QVERIFY2(!everything.contains(secret), qPrintable(secret));
    }

    void theCategoryFeedComesFromTheTaxonomyAndIsKeptByVersion()
    {
        const Answer feed = collect(send(QStringLiteral("/mbin/cats.zip")));
        QCOMPARE(feed.status, 200);
        QBuffer buffer;
        buffer.setData(feed.body);
        // The archive is read straight from memory. The buffer is declared before it and so
        // outlives it, as the zip object keeps a pointer to it.
        QuaZip zip(&buffer);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QVERIFY(zip.setCurrentFile(QStringLiteral("cats.xml")));
        // QuaZipFile reads the entry that setCurrentFile selected, so the two steps cannot change
        // places.
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument cats;
        QVERIFY(cats.setContent(file.readAll()));
        QCOMPARE(cats.elementsByTagName(QStringLiteral("Category")).size(), 5);
        QVERIFY(QFile::exists(m_cache->filePath(QStringLiteral("categories-EBAY_US.zip"))));
        // Counts the fetches of the whole tree and leaves out other requests, so that a question
        // about the version is not taken for a fetch. It reads the list anew at each call.
        const auto treeCalls = [this] {
            return std::count_if(m_standIn->asked.begin(), m_standIn->asked.end(), [](const BrowseStandIn::Asked& a) {
                return a.path.endsWith(QLatin1String("/category_tree/0"));
            });
        };
        QCOMPARE(treeCalls(), 1);

        // Asked again: kept in memory.
        const qsizetype asked = m_standIn->asked.size();
        QCOMPARE(collect(send(QStringLiteral("/mbin/cats.zip"))).body, feed.body);
        // No request of any kind may be added here, not even one that asks for the version.
        QCOMPARE(m_standIn->asked.size(), asked);

        // A new run with the same version reads it from the disk.
        startBridge();
        // The restart empties the memory, so the same bytes must come from the cache directory.
        // Only tree fetches are compared this time, because a new run may ask which version is
        // current.
        QCOMPARE(collect(send(QStringLiteral("/mbin/cats.zip"))).body, feed.body);
        QCOMPARE(treeCalls(), 1);

        // A new version is fetched again.
        m_standIn->treeVersion = "120";
        // Two days later the copy in memory is too old to be used unasked, so the bridge looks at
        // the version again and finds 120.
        m_now += 2 * kDay;
        QCOMPARE(collect(send(QStringLiteral("/mbin/cats.zip"))).status, 200);
        QCOMPARE(treeCalls(), 2);
        QFile version(m_cache->filePath(QStringLiteral("categories-EBAY_US.version")));
        QVERIFY(version.open(QIODevice::ReadOnly));
        // The file holds the tree's id and its version with a colon between them: tree 0, version
        // 120. It must be rewritten together with the feed, or the next run would judge the new
        // archive by the old version.
        QCOMPARE(version.readAll(), QByteArray("0:120"));
    }
};

QUORVEL_TEST_MAIN(BrowseBridgeTest)
#include "tst_service_browse_bridge.moc"

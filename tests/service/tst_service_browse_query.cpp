// How a search of the program becomes calls of the live marketplace's
// Browse API: every option of the request, as a table, and the splitting of
// keyword texts too long for one call.
#include "BrowseQuery.h"
#include "ServiceTestSupport.h"
#include "Sites.h"
#include "TempHome.h"

#include <QSet>
#include <QTest>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Turns request keys into search criteria through the same parser the program's requests pass. A
// refused request ends the run in qFatal with the parser's message, so the std::get below is only
// reached when the variant holds criteria.
SearchCriteria criteria(const QueryKeys& keys)
{
    const auto parsed = parseSearchRequest(keys);
    if (const auto* error = std::get_if<ServiceError>(&parsed))
        qFatal("request refused: %s", qPrintable(error->longMessage));
    return std::get<SearchCriteria>(parsed);
}

// The alternatives a keyword text of a call covers.
QStringList alternatives(QString text)
{
    // Parentheses go first, so a group and a lone word read alike: "(ipod, iphone)" gives ipod and
    // iphone, "ipod" gives ipod. The text is taken by value, so the caller's string stays as it
    // was.
    text.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QStringList out;
    for (const QString& piece : text.split(QStringLiteral(", ")))
        out << piece.trimmed();
    return out;
}

} // namespace

// Table-driven checks on the planned calls alone; nothing here goes over a network. Qt Test runs a
// slot once per row of the slot of the same name ending in _data, and QFETCH finds the columns by
// name, so a renamed column must change in both places.
class BrowseQueryTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a keyword text, the keys added to it and what the one resulting call must
    // hold. The last column is a piece of text expected among the plan's ignored options; an empty
    // one demands that nothing was ignored.
    void everyOptionReachesTheCall_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QStringList>("extraKeys"); // key=value pairs the program adds
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("categoryIds");
        QTest::addColumn<QString>("marketplace");
        QTest::addColumn<QString>("ignored");

        // The filter when no item type is asked for. Rows with further conditions append to it
        // after a comma, which fixes the order too: buying options first, then price or
        // description search.
        const QString all = QStringLiteral("buyingOptions:{AUCTION|FIXED_PRICE}");
        // Neither the quotes nor the excluded word go out in q, and the plan doesn't list them as
        // ignored either. The call therefore asks for more than the program wants.
        QTest::newRow("all auctions, ending first")
            << "\"wholesale lot\" phone -list" << QStringList{} << "wholesale lot phone" << all << "endingSoonest"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("Buy It Now, newest first")
            << "\"wholesale lot\" phone -list" << QStringList{"itemSort=StartDate", "itemType=FixedPricedItem"}
            << "wholesale lot phone"
            << "buyingOptions:{FIXED_PRICE}"
            << "newlyListed"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("auctions only") << "lamp" << QStringList{"itemType=AuctionItemsOnly"} << "lamp"
                                       << "buyingOptions:{AUCTION}"
                                       << "endingSoonest"
                                       << ""
                                       << "EBAY_US"
                                       << "";
        // Prices go out with two decimals, and a decimal comma is accepted: 5 becomes 5.00 and
        // "20,5" becomes 20.50. The currency follows the site, here GBP for site 3.
        QTest::newRow("price range in the site's currency")
            << "lamp" << QStringList{"siteID=3", "priceMin=5", "priceMax=20,5"} << "lamp"
            << all + ",price:[5.00..20.50],priceCurrency:GBP"
            << "endingSoonest"
            << ""
            << "EBAY_GB"
            << "";
        // With a lower bound alone the range holds just the number, without the two dots; an upper
        // bound alone, in the next row, keeps them in front.
        QTest::newRow("lowest price only")
            << "lamp" << QStringList{"siteID=71", "priceMin=7.5"} << "lamp" << all + ",price:[7.50],priceCurrency:EUR"
            << "endingSoonest"
            << ""
            << "EBAY_FR"
            << "";
        QTest::newRow("highest price only")
            << "lamp" << QStringList{"priceMax=20"} << "lamp" << all + ",price:[..20.00],priceCurrency:USD"
            << "endingSoonest"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("description search")
            << "lamp" << QStringList{"descriptionSearch=True"} << "lamp" << all + ",searchInDescription:true"
            << "endingSoonest"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("category") << "lamp" << QStringList{"categoryID=9355"} << "lamp" << all << "endingSoonest"
                                  << "9355"
                                  << "EBAY_US"
                                  << "";
        // The call is the same as without the key: the option has no counterpart in the filter, so
        // the plan must name it as ignored instead of dropping it silently.
        QTest::newRow("PayPal only is left out")
            << "lamp" << QStringList{"paymentMethod=PayPal"} << "lamp" << all << "endingSoonest"
            << ""
            << "EBAY_US"
            << "PayPal";
        // The group keeps its parentheses and gains a blank after the comma. The helper that takes
        // keyword texts apart splits on that same ", ".
        QTest::newRow("any of a group") << "(ipod,iphone) case" << QStringList{} << "(ipod, iphone) case" << all
                                        << "endingSoonest"
                                        << ""
                                        << "EBAY_US"
                                        << "";
        QTest::newRow("word beginning sent as the word")
            << "ipod* -nano -(red,blue)" << QStringList{} << "ipod" << all << "endingSoonest"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("lowest price first")
            << "lamp" << QStringList{"itemSort=CurrentPrice"} << "lamp" << all << "price"
            << ""
            << "EBAY_US"
            << "";
        QTest::newRow("highest price first")
            << "lamp" << QStringList{"itemSort=CurrentPriceHighest"} << "lamp" << all << "-price"
            << ""
            << "EBAY_US"
            << "";
        // An empty sort column stands for the marketplace's own order; best match has no sort
        // value of its own.
        QTest::newRow("best match: the marketplace's order")
            << "lamp" << QStringList{"itemSort=BestMatch"} << "lamp" << all << ""
            << ""
            << "EBAY_US"
            << "";
        // The only keyword is an exclusion, so no word is left to send and the category has to
        // carry the search. The test then demands that q is absent, not merely empty.
        QTest::newRow("category alone") << "-list" << QStringList{"categoryID=267"} << "" << all << "endingSoonest"
                                        << "267"
                                        << "EBAY_US"
                                        << "";
        // No words to look for in the descriptions: the API would refuse
        // the filter (12516).
        QTest::newRow("category alone, descriptions searched")
            << "-list" << QStringList{"categoryID=267", "descriptionSearch=True"} << "" << all << "endingSoonest"
            << "267"
            << "EBAY_US"
            << "description search";
        // The single letter still goes out as q, but the description filter is left out and
        // reported, as in the row without any word.
        QTest::newRow("one letter, descriptions searched")
            << "x" << QStringList{"descriptionSearch=True"} << "x" << all << "endingSoonest"
            << ""
            << "EBAY_US"
            << "description search";
    }

    void everyOptionReachesTheCall()
    {
        QFETCH(QString, keywords);
        QFETCH(QStringList, extraKeys);
        QFETCH(QString, q);
        QFETCH(QString, filter);
        QFETCH(QString, sort);
        QFETCH(QString, categoryIds);
        QFETCH(QString, marketplace);
        QFETCH(QString, ignored);

        QueryKeys keys = signedKeys(keywords);
        // The key is the part before the first "=", the value is the whole rest, so a value could
        // itself hold an "=". "priceMax=20,5" gives priceMax and 20,5.
        for (const QString& pair : extraKeys)
            keys.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // Up to five calls are allowed, yet these short texts must fit in one; the checks below
        // look at that call alone.
        const BrowsePlan plan = planBrowseSearch(criteria(keys), 5);
        QCOMPARE(plan.calls.size(), 1);
        const BrowseCall& call = plan.calls.first();
        QCOMPARE(call.query.queryItemValue(QStringLiteral("q")), q);
        // queryItemValue gives an empty string both for a missing item and for an empty one, so
        // only hasQueryItem can tell that q was left out.
        QCOMPARE(call.query.hasQueryItem(QStringLiteral("q")), !q.isEmpty());
        QCOMPARE(call.query.queryItemValue(QStringLiteral("filter")), filter);
        QCOMPARE(call.query.queryItemValue(QStringLiteral("sort")), sort);
        QCOMPARE(call.query.queryItemValue(QStringLiteral("category_ids")), categoryIds);
        QCOMPARE(call.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        // City and short description come only with the extended fields.
        QCOMPARE(call.query.queryItemValue(QStringLiteral("fieldgroups")), QStringLiteral("MATCHING_ITEMS,EXTENDED"));
        QCOMPARE(call.marketplaceId, marketplace);
        // This line is what guards the rows without ignored options: contains() with an empty text
        // is true for any string, so the next check alone would let an unexpected entry pass.
        QCOMPARE(plan.ignored.isEmpty(), ignored.isEmpty());
        QVERIFY2(plan.ignored.join(QLatin1Char(' ')).contains(ignored), qPrintable(plan.ignored.join(';')));
    }

    // A row with an empty language describes a site the bridge must refuse. Its marketplace is
    // given all the same, since the id is looked up apart from whether searches are served.
    void everySiteHasItsMarketplace_data()
    {
        QTest::addColumn<int>("siteId");
        QTest::addColumn<QString>("marketplace");
        QTest::addColumn<QByteArray>("language"); // empty: the site is not served
        QTest::addColumn<QByteArray>("country");
        QTest::newRow("United States") << 0 << "EBAY_US" << QByteArray("en-US") << QByteArray("US");
        QTest::newRow("United Kingdom") << 3 << "EBAY_GB" << QByteArray("en-GB") << QByteArray("GB");
        QTest::newRow("Australia") << 15 << "EBAY_AU" << QByteArray("en-AU") << QByteArray("AU");
        QTest::newRow("France") << 71 << "EBAY_FR" << QByteArray("fr-FR") << QByteArray("FR");
        QTest::newRow("Italy") << 101 << "EBAY_IT" << QByteArray("it-IT") << QByteArray("IT");
        QTest::newRow("Spain") << 186 << "EBAY_ES" << QByteArray("es-ES") << QByteArray("ES");
        QTest::newRow("Singapore") << 216 << "EBAY_SG" << QByteArray("en-SG") << QByteArray("SG");
        // Not in the marketplace's support table for item_summary: the API
        // would answer from EBAY_US without a word.
        QTest::newRow("Canada") << 2 << "EBAY_CA" << QByteArray() << QByteArray();
        QTest::newRow("eBay Motors") << 100 << "EBAY_MOTORS_US" << QByteArray() << QByteArray();
        QTest::newRow("Belgium") << 123 << "EBAY_BE" << QByteArray() << QByteArray();
        QTest::newRow("Hong Kong") << 201 << "EBAY_HK" << QByteArray() << QByteArray();
        QTest::newRow("India") << 203 << "EBAY_IN" << QByteArray() << QByteArray();
    }

    void everySiteHasItsMarketplace()
    {
        QFETCH(int, siteId);
        QFETCH(QString, marketplace);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, country);
        QCOMPARE(marketplaceIdOf(siteId), marketplace);
        QueryKeys keys = signedKeys(QStringLiteral("lamp"));
        keys.insert(QStringLiteral("siteID"), QString::number(siteId));
        const BrowsePlan plan = planBrowseSearch(criteria(keys), 5);
        // For an unserved site the plan carries a refusal and no calls, so nothing can be sent by
        // mistake to another marketplace.
        if (language.isEmpty()) {
            QVERIFY(plan.calls.isEmpty());
            QVERIFY(plan.refused);
            QCOMPARE(plan.refused->errorCode, QStringLiteral("25"));
            const QString message = plan.refused->longMessage;
            QVERIFY2(message.contains(QStringLiteral("does not serve the %1 site").arg(siteById(siteId)->name)),
                     qPrintable(message));
            // The served sites are listed by name in alphabetical order, not by id. They are the
            // rows above that have a language, so serving one more site changes this text along
            // with the table.
            QVERIFY2(message.contains(QStringLiteral("Australia, France, Italy, Singapore, Spain, United Kingdom or "
                                                     "United States")),
                     qPrintable(message));
            // The checks below take the first call, which a refused plan doesn't have.
            return;
        }
        QVERIFY(!plan.refused);
        QCOMPARE(plan.calls.size(), 1);
        QCOMPARE(plan.calls.first().marketplaceId, marketplace);
        QCOMPARE(plan.calls.first().acceptLanguage, language);
        // The "=" inside the header value is percent-encoded, so the United Kingdom row expects
        // contextualLocation=country%3DGB.
        QCOMPARE(plan.calls.first().endUserContext, "contextualLocation=country%3D" + country);
    }

    // Guards the two site tables against drifting apart: a site added to the general list without
    // a Browse entry fails here under its name. An id without an entry, such as 215, gives an
    // empty marketplace id.
    void everySiteIsKnown()
    {
        for (const SiteInfo& site : allSites())
            QVERIFY2(browseSiteOf(site.id), qPrintable(site.name));
        QCOMPARE(marketplaceIdOf(215), QString());
    }

    // 30 is more calls than the variants need; 2 is too few for them. The test picks its
    // expectations by comparing with 30, so a changed row must stay on its side of that number.
    void aLongGroupIsSplitIntoTheFewestCalls_data()
    {
        QTest::addColumn<int>("maxCalls");
        QTest::newRow("room for all") << 30;
        QTest::newRow("capped") << 2;
    }

    void aLongGroupIsSplitIntoTheFewestCalls()
    {
        QFETCH(int, maxCalls);
        // What a misspelling check sends: one group of every variant.
        QStringList variants;
        const QString word = QStringLiteral("wholesale");
        // Each step adds the word with one letter missing and with one letter doubled, working on
        // copies because remove and insert change the string in place. Nine letters give 18
        // variants, which with the word itself make 19 distinct ones.
        for (int k = 0; k < word.size(); ++k)
            variants << QString(word).remove(k, 1) << QString(word).insert(k, word.at(k));
        variants << word << word; // a repeated variant is searched once
        const KeywordQuery query = KeywordQuery::parse(QLatin1Char('(') + variants.join(QLatin1Char(',')) + ") lot");

        QStringList ignored;
        const QStringList texts = browseKeywordTexts(query, maxCalls, &ignored);
        QSet<QString> distinct(variants.begin(), variants.end());
        QSet<QString> covered;
        int length = 0;
        for (const QString& text : texts) {
            QVERIFY2(text.size() <= kBrowseKeywordLimit, qPrintable(text));
            // The word outside the group belongs in each call, or the split would widen the
            // search. It moves to the front, and mid(4) below cuts off "lot " to leave the
            // alternatives.
            QVERIFY2(text.startsWith(QStringLiteral("lot ")), qPrintable(text));
            for (const QString& alternative : alternatives(text.mid(4))) {
                QVERIFY2(!covered.contains(alternative), "each alternative in one call only");
                covered.insert(alternative);
                // Counts each alternative with its ", " separator: nine of 8 letters, nine of 10
                // and one of 9 make 171, and 19 times 2 more give 209 when all are covered.
                length += int(alternative.size()) + 2;
            }
        }
        if (maxCalls >= 30) {
            QCOMPARE(covered, distinct);
            QVERIFY(ignored.isEmpty());
            // Every call but the last is full: no alternative would have fitted.
            const int room = kBrowseKeywordLimit - 4;
            // The longest alternative takes 10 letters and 2 for its separator, so a call with 12
            // or more characters free could have taken another. Were the room 96, at most 209 / 84
            // + 1 = 3 calls would pass.
            QVERIFY2(texts.size() <= length / (room - 12) + 1, qPrintable(QString::number(texts.size())));
        } else {
            // The cap is used up in full before anything is dropped, and the loss is reported: the
            // ignored texts must say that some alternatives were not searched.
            QCOMPARE(texts.size(), maxCalls);
            QVERIFY(covered.size() < distinct.size());
            QVERIFY2(ignored.join(QLatin1Char(' ')).contains(QStringLiteral("not searched")),
                     qPrintable(ignored.join(';')));
        }
    }

    void tooLongWordsAreCheckedOnTheTitlesOnly()
    {
        // A single word of 120 letters can't be split over calls as a group can. It is left out of
        // the call and noted once, while the other keyword is still sent.
        const QString longWord = QString(120, QLatin1Char('x'));
        QStringList ignored;
        const QStringList texts = browseKeywordTexts(KeywordQuery::parse(QStringLiteral("lamp ") + longWord), 5,
                                                     &ignored);
        QCOMPARE(texts, QStringList{QStringLiteral("lamp")});
        QCOMPARE(ignored.size(), 1);
    }
};

QUORVEL_TEST_MAIN(BrowseQueryTest)
#include "tst_service_browse_query.moc"

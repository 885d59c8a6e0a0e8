// The simulated marketplace: reproducible, alive (listings come and go),
// and made of believable wholesale lots.
#include "FixedMarketplace.h"
#include "ListingGenerator.h"
#include "ServiceTestSupport.h"
#include "SimulatedMarketplace.h"
#include "Sites.h"
#include "TempHome.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTest>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

SimulatedMarketplace::Settings small(quint64 seed = 5)
{
    // The values are positional: seed, listings per minute on a site, number of categories and
    // category levels.
    return {seed, 2.0, 400, 5};
}

// The query takes titles with a word that starts with "lot", not literally all of them; a test
// that needs every title replaces the keywords. The site is given by its id, which is not the
// index that ListingGenerator works with.
SearchCriteria everything(int siteId, SortOrder sort = SortOrder::NewlyListed)
{
    SearchCriteria c;
    c.keywords = KeywordQuery::parse(QStringLiteral("lot*"));
    c.siteId = siteId;
    c.sort = sort;
    return c;
}

// A set drops the order of the page, so comparing two of them tells only whether the same listings
// were found.
QSet<qint64> idSet(const SearchOutcome& outcome)
{
    QSet<qint64> ids;
    for (const Listing& l : outcome.items)
        ids.insert(l.itemId);
    return ids;
}

} // namespace

// Checks the simulated marketplace through its searches and item lookups, and for the finer points
// against listings made directly by ListingGenerator. Every time is derived from fixedNow(), so
// results do not depend on the day the tests run. Each test builds its own marketplace, since one
// object may be asked about several moments in turn.
class SimulatedMarketplaceTest : public QObject
{
    Q_OBJECT

private slots:
    void sameSeedSameMarketplace()
    {
        SimulatedMarketplace a(small(5));
        SimulatedMarketplace b(small(5));
        SimulatedMarketplace c(small(6));
        const SearchOutcome first = a.search(everything(0), fixedNow());
        const SearchOutcome second = b.search(everything(0), fixedNow());
        // Two a minute makes about 20,000 listings in a week, so this low bound only ensures that
        // the comparisons below have something to compare.
        QVERIFY(first.totalItems > 1000);
        QCOMPARE(first.totalItems, second.totalItems);
        for (int i = 0; i < first.items.size(); ++i) {
            QCOMPARE(first.items.at(i).itemId, second.items.at(i).itemId);
            QCOMPARE(first.items.at(i).title, second.items.at(i).title);
        }
        const SearchOutcome other = c.search(everything(0), fixedNow());
        // Two seeds may produce the same title by chance, so a difference in either of the first
        // two is enough.
        QVERIFY(other.items.first().title != first.items.first().title
                || other.items.at(1).title != first.items.at(1).title);
    }

    void newListingsAppearAndEndedOnesLeave()
    {
        SimulatedMarketplace market(small());
        const SearchOutcome before = market.search(everything(0), fixedNow());
        // The same object is asked again for a moment ten minutes later; time moves only through
        // this argument.
        const SearchOutcome later = market.search(everything(0), fixedNow() + 10 * kMinute);
        const QSet<qint64> seenBefore = idSet(before);
        int fresh = 0;
        for (const Listing& l : later.items) {
            if (!seenBefore.contains(l.itemId)) {
                ++fresh;
                // An id not seen before must belong to a listing that started about when the clock
                // moved. The lower bound leaves one minute of slack before the first search.
                QVERIFY(l.startMs > fixedNow() - kMinute);
                QVERIFY(l.startMs <= fixedNow() + 10 * kMinute);
            }
        }
        // About two a minute on this site, all of them lots.
        QVERIFY2(fresh >= 10 && fresh <= 40, qPrintable(QString::number(fresh)));

        const SearchOutcome ending = market.search(everything(0, SortOrder::EndingSoonest), fixedNow());
        const Listing soonest = ending.items.first();
        QVERIFY(soonest.endMs > fixedNow());
        // One millisecond past the end is the earliest moment at which the listing must be gone
        // from searches.
        const qint64 afterItsEnd = soonest.endMs + 1;
        QVERIFY(!idSet(market.search(everything(0, SortOrder::EndingSoonest), afterItsEnd)).contains(soonest.itemId));
        // Its page can still be shown.
        const std::optional<Listing> ended = market.item(soonest.itemId, afterItsEnd);
        // item() is asked at the same moment as the search that no longer lists it, so ended
        // listings have to stay reachable by id.
        QVERIFY(ended);
        QCOMPARE(ended->title, soonest.title);
    }

    void aLongPauseOrAClockSetBackStillGivesTheRightListings()
    {
        SimulatedMarketplace fresh(small());
        SimulatedMarketplace travelled(small());
        // The results of these two searches are dropped. They are there to leave the object with
        // whatever it keeps from a month ahead and then from a day back, before it is asked about
        // the present.
        travelled.search(everything(3), fixedNow() + 30 * 24 * kHour);
        travelled.search(everything(3), fixedNow() - 24 * kHour);
        // Only a marketplace whose answers depend on the time asked for, and not on earlier
        // searches, agrees with one that has never been searched.
        QCOMPARE(idSet(travelled.search(everything(3), fixedNow())), idSet(fresh.search(everything(3), fixedNow())));
    }

    void listingsLookLikeWholesaleLots()
    {
        SimulatedMarketplace market(small());
        const CategoryTree& tree = market.categories();
        for (const SiteInfo& site : allSites()) {
            SearchCriteria c = everything(site.id);
            // Without keywords any title can appear. Keeping "lot*" would favour the very titles
            // whose share is measured below.
            c.keywords = KeywordQuery::parse(QString());
            c.maxEntries = kMaxEntriesPerPage;
            const SearchOutcome outcome = market.search(c, fixedNow());
            QVERIFY(outcome.items.size() == kMaxEntriesPerPage);
            int wholesale = 0;
            int pictures = 0;
            for (const Listing& l : outcome.items) {
                QCOMPARE(l.currency, site.currency);
                QCOMPARE(l.siteId, site.id);
                QVERIFY(!l.title.isEmpty() && l.title.size() <= 80);
                QVERIFY(isActive(l, fixedNow()));
                const Category* category = tree.find(l.categoryId);
                // The pointer is tested first because find() may come back with nothing, and the
                // leaf flag is read only after that.
                QVERIFY2(category && category->leaf, "items sit in leaf categories of the feed's tree");
                // The price is asked for at the moment of the search, as stateAt() works it out
                // from the listing and a time.
                const ListingState state = stateAt(l, fixedNow());
                QVERIFY(state.currentPrice >= 0.99);
                if (l.format == ListingFormat::FixedPrice)
                    QVERIFY(state.buyItNowPrice);
                wholesale += l.title.contains(QStringLiteral("wholesale lot"), Qt::CaseInsensitive) ? 1 : 0;
                pictures += l.hasPicture ? 1 : 0;
            }
            // Both limits are counts out of one page of kMaxEntriesPerPage listings, not
            // percentages, so another page size would change what they demand.
            QVERIFY2(wholesale > 50, qPrintable(site.name));
            QVERIFY2(pictures > 70, qPrintable(site.name));
        }
    }

    void itemsAreFoundByTheirId()
    {
        SimulatedMarketplace market(small());
        const SearchOutcome outcome = market.search(everything(15), fixedNow());
        for (const Listing& l : outcome.items) {
            const std::optional<Listing> found = market.item(l.itemId, fixedNow());
            QVERIFY(found);
            QCOMPARE(found->title, l.title);
            QCOMPARE(found->startMs, l.startMs);
        }
        // everything() sorts by newest unless told otherwise, so the first item has the latest
        // start.
        const Listing newest = outcome.items.first();
        // A listing must not be found before it starts, even by its right id. The next two lines
        // try a very small id and the largest qint64, neither of which may lead to a listing.
        QVERIFY(!market.item(newest.itemId, newest.startMs - 1));
        QVERIFY(!market.item(1, fixedNow()));
        QVERIFY(!market.item(std::numeric_limits<qint64>::max(), fixedNow()));
    }

    // A site too busy to be searched whole is walked in the requested order:
    // its page must be the page of the whole week, its total close to it.
    void aBusySiteGivesThePageOfTheWholeWeek_data()
    {
        // The enums travel as int columns, which need no metatype registration, and the test casts
        // them back.
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("keywords");
        QTest::newRow("newest Buy It Now") << int(SortOrder::NewlyListed) << int(ItemTypeFilter::FixedPriceOnly)
                                           << QStringLiteral("\"wholesale lot\" -list");
        QTest::newRow("ending first") << int(SortOrder::EndingSoonest) << int(ItemTypeFilter::All)
                                      << QStringLiteral("lot*");
        // Fewer titles fit these words, so the walk has to pass over more listings before the page
        // is full.
        QTest::newRow("auctions ending first, rarer words")
            << int(SortOrder::EndingSoonest) << int(ItemTypeFilter::AuctionsOnly)
            << QStringLiteral("(headphones,sunglasses)");
    }

    void aBusySiteGivesThePageOfTheWholeWeek()
    {
        QFETCH(int, sort);
        QFETCH(int, itemType);
        QFETCH(QString, keywords);
        // Just over the slots searched whole.
        const double rate = double(SimulatedMarketplace::kWholeSearchSlots) * 1.2 / (7 * 24 * 60);
        // A week has 7 * 24 * 60 = 10,080 minutes, so this rate gives 1.2 times kWholeSearchSlots
        // in a week, just enough to leave the whole search. The tree and generator below must be
        // built from these same values, or they would make other listings than the marketplace
        // does.
        const SimulatedMarketplace::Settings settings{9, rate, 400, 5};
        SimulatedMarketplace market(settings);

        // Every listing of the week, made one by one, searched whole.
        const CategoryTree tree = CategoryTree::generate(settings.seed, settings.categoryCount,
                                                         settings.categoryLevels);
        const ListingGenerator generator(settings.seed, rate, tree);
        std::vector<Listing> week;
        // make() takes the index of a site, while the search further down takes the id 3 itself.
        const int site = siteIndex(3);
        // Nothing that started more than kLongestMs ago can still be running, so these serials
        // cover every active listing. The range starts one serial early to be sure of the old
        // edge.
        for (qint64 serial = generator.serialAt(fixedNow() - ListingGenerator::kLongestMs) - 1;
             serial <= generator.serialAt(fixedNow()); ++serial)
            week.push_back(generator.make(site, serial));
        // Searching this plain list gives the reference result, without any shortcut for busy
        // sites.
        FixedMarketplace whole(tree, week);

        SearchCriteria c = everything(3, SortOrder(sort));
        c.itemType = ItemTypeFilter(itemType);
        c.keywords = KeywordQuery::parse(keywords);
        const SearchOutcome expected = whole.search(c, fixedNow());
        const SearchOutcome found = market.search(c, fixedNow());
        // A full page is required first, so that the loop below compares every place of it.
        QVERIFY(expected.items.size() == kMaxEntriesPerPage);
        QCOMPARE(found.items.size(), expected.items.size());
        // The ids are compared place by place, since the order of the page matters as much as its
        // content.
        for (int i = 0; i < found.items.size(); ++i)
            QCOMPARE(found.items.at(i).itemId, expected.items.at(i).itemId);
        // The total may be off by a tenth, rounded down: for 12,345 expected, up to 1,234 either
        // way.
        QVERIFY2(qAbs(found.totalItems - expected.totalItems) <= expected.totalItems / 10,
                 qPrintable(QStringLiteral("%1 for %2").arg(found.totalItems).arg(expected.totalItems)));
    }

    void theBusiestRateStillAnswersEveryOrder_data()
    {
        QTest::addColumn<int>("sort");
        QTest::newRow("newest") << int(SortOrder::NewlyListed);
        QTest::newRow("ending first") << int(SortOrder::EndingSoonest);
        QTest::newRow("lowest price") << int(SortOrder::PriceLowest);
    }

    void theBusiestRateStillAnswersEveryOrder()
    {
        QFETCH(int, sort);
        // At 10,000 a minute, the 10,080 minutes of a week hold 100,800,000 listings. That is the
        // upper limit for the total below, as some of them have already ended.
        SimulatedMarketplace market({5, 10000, 400, 5});
        SearchCriteria c = everything(0, SortOrder(sort));
        const SearchOutcome outcome = market.search(c, fixedNow());
        QCOMPARE(outcome.items.size(), kMaxEntriesPerPage);
        // About 10,000 a minute for a week, most of them still running.
        QVERIFY2(outcome.totalItems > 30000000 && outcome.totalItems < 100800000,
                 qPrintable(QString::number(outcome.totalItems)));
        for (int i = 0; i < outcome.items.size(); ++i) {
            QVERIFY(isActive(outcome.items.at(i), fixedNow()));
            // Asks that no item belongs before its predecessor, rather than that the predecessor
            // comes first, so listings that tie in the sort order pass.
            if (i > 0)
                QVERIFY(!comesBefore(outcome.items.at(i), outcome.items.at(i - 1), c.sort, fixedNow()));
        }
        // With thousands of listings ending every minute, a page of the soonest must fit within
        // the next minute. A correctly sorted page from further away would pass the loop above but
        // fail here. The check for the newest works the same way, backwards in time.
        if (c.sort == SortOrder::EndingSoonest)
            QVERIFY(outcome.items.last().endMs - fixedNow() < kMinute);
        if (c.sort == SortOrder::NewlyListed)
            QVERIFY(fixedNow() - outcome.items.last().startMs < kMinute);
    }

    // Details drawn for newer features come after everything drawn before
    // them, so a seed keeps its titles, prices and times: the digests were
    // taken before sellers, places, conditions, shipping and relists were
    // added.
    void presentSeedsKeepTheirListings_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("site");
        QTest::addColumn<QByteArray>("digest");
        // A digest belongs to its seed, rate and site together; changing any of the three calls
        // for another digest.
        QTest::newRow("default seed, United States")
            << quint64(20090131) << 2.0 << 0 << QByteArray("848ebb344f1d05b7c2c56b4a8cb5fc189c374c84");
        QTest::newRow("seed 5, United Kingdom")
            << quint64(5) << 2.0 << 3 << QByteArray("eacbf89bb45c12d967446f86cca2add38479425a");
        QTest::newRow("busy, Australia") << quint64(9) << 50.0 << 15
                                         << QByteArray("7785a3e61990f4afe0ed4dde86c5bfd844e5c470");
    }

    void presentSeedsKeepTheirListings()
    {
        QFETCH(quint64, seed);
        QFETCH(double, rate);
        QFETCH(int, site);
        QFETCH(QByteArray, digest);
        // The category count and levels are part of what the digests fix, because the tree is an
        // input of the generator.
        const CategoryTree tree = CategoryTree::generate(seed, 400, 5);
        const ListingGenerator generator(seed, rate, tree);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const qint64 last = generator.serialAt(fixedNow());
        // Both ends are included, which makes 3,001 listings. At two a minute they reach back
        // about 25 hours, at 50 a minute about one hour.
        for (qint64 serial = last - 3000; serial <= last; ++serial) {
            const Listing l = generator.make(siteIndex(site), serial);
            // The order of the fields, the separators and the two decimals of the prices are all
            // part of the digest, so any change to this text breaks every row. Fields added to
            // Listing later must stay out of it.
            hash.addData(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                             .arg(l.itemId)
                             .arg(l.title)
                             .arg(l.startMs)
                             .arg(l.endMs)
                             .arg(int(l.format))
                             .arg(l.startPrice, 0, 'f', 2)
                             .arg(l.buyItNowPrice, 0, 'f', 2)
                             .arg(l.finalPrice, 0, 'f', 2)
                             .arg(l.finalBids)
                             .toUtf8());
            // Continues the same record and closes it with a line break; the hash runs on over all
            // listings.
            hash.addData(
                QStringLiteral("|%1|%2|%3\n").arg(l.categoryId).arg(l.acceptsPayPal).arg(l.hasPicture).toUtf8());
        }
        QCOMPARE(hash.result().toHex(), digest);
    }

    void itemIdsRoundTrip_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<qint64>("serial");
        // The sites here are indexes, as itemIdsRoundTrip() passes them straight to itemIdOf().
        QTest::newRow("first site") << 0 << qint64(0);
        QTest::newRow("last site") << 11 << qint64(12345678);
    }

    void itemIdsRoundTrip()
    {
        QFETCH(int, site);
        QFETCH(qint64, serial);
        // Both start at a value that no row expects, so a decoder that returns true without
        // filling them in cannot pass. Starting at 0 would hide that in the first row.
        int decodedSite = -1;
        qint64 decodedSerial = -1;
        QVERIFY(ListingGenerator::decodeItemId(ListingGenerator::itemIdOf(site, serial), &decodedSite, &decodedSerial));
        QCOMPARE(decodedSite, site);
        QCOMPARE(decodedSerial, serial);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QUORVEL_TEST_MAIN(SimulatedMarketplaceTest)
#include "tst_service_marketplace.moc"

/*
 * Runs made-up marketplace answers through the real response processing against a temporary
 * database and checks which price drops and new items are reported. A test describes each check as
 * a Step of Offers; these become listings, the listings become the service's answer text, and
 * processResponse reads that text and reports to a recording session. The database is the only
 * memory between the checks of one test, so their order matters: each check is judged against the
 * prices the earlier ones stored. Afterwards the tests also read the tables to see that what was
 * stored agrees with what was told.
 */
#include "SearchAnswer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckSession.h"
#include "checking/FirstSeenPrices.h"
#include "checking/ResponseProcessing.h"
#include "storage/SqlQuery.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <cmath>

using namespace quorvel;
namespace market = quorvel::service;

namespace {

constexpr qint32 kAlert = 31;
// In seconds, 290 days, while the two values below are in milliseconds. It is far longer than the
// seven days a listing runs, so the time window leaves no offer out.
constexpr qint64 kAnytime = 290LL * 24 * 3600;
constexpr qint64 kNowMs = 1'592'222'400'000; // 2020-06-15 12:00 UTC
constexpr qint64 kSpanMs = 7LL * 24 * 3600 * 1000;
// With 100 final bids, one bid is a share of 0.01, which keeps the arithmetic in listingOf simple.
constexpr int kFinalBids = 100;

// One listing as the marketplace holds it at one check: the seller's
// prices and how many bids it has by then. The service works out what the
// answer says, dropping an auction's Buy It Now price at its first bid.
struct Offer
{
    QString id;
    market::ListingFormat format = market::ListingFormat::FixedPrice;
    double price = 0; // the fixed price, or the bid the auction stands at
    double buyItNow = 0; // auctions with Buy It Now
    int bids = 0;
    QString currency = QStringLiteral("USD");
};

// The braces fill Offer by position, here and in auction, so the order of its fields must not
// change without changing both.
Offer fixedPrice(const QString& id, double price, const QString& currency = QStringLiteral("USD"))
{
    return {id, market::ListingFormat::FixedPrice, price, 0, 0, currency};
}

// A buyItNow of 0 means a plain auction; anything above it selects the format with both prices.
Offer auction(const QString& id, double bid, int bids, double buyItNow = 0)
{
    return {id,   buyItNow > 0 ? market::ListingFormat::AuctionWithBuyItNow : market::ListingFormat::Auction,
            bid,  buyItNow,
            bids, QStringLiteral("USD")};
}

// The listing whose state at kNowMs is the offer's: an auction with bids
// has run for as long as the service takes to give it that many, and its
// final price puts its bid where the offer says.
market::Listing listingOf(const Offer& offer)
{
    market::Listing listing;
    // The id has to be a decimal number: toLongLong gives 0 for other text, and the item could no
    // longer be found by its id.
    listing.itemId = offer.id.toLongLong();
    listing.currency = offer.currency;
    listing.title = QStringLiteral("Lot %1 & more").arg(offer.id);
    listing.format = offer.format;
    listing.finalBids = kFinalBids;
    listing.buyItNowPrice = offer.buyItNow;
    const double share = double(offer.bids) / kFinalBids;
    // The square of progress is share + 0.001. One bid gives sqrt(0.011), about 0.105 of the seven
    // days; the extra 0.001 keeps rounding from landing just under the wanted bid. Without bids,
    // 0.01 puts the start about 1 hour 41 minutes before now, too early for a first one.
    const double progress = offer.bids > 0 ? std::sqrt(share + 0.001) : 0.01;
    listing.startMs = kNowMs - qint64(progress * double(kSpanMs));
    listing.endMs = listing.startMs + kSpanMs;
    listing.startPrice = offer.bids > 0 ? 1.00 : offer.price;
    // Scales the rise from 1.00 up to the end of the auction. For a bid of 12.00 after 1 bid it is
    // 1.00 + 11.00 / 0.01 = 1101.00, of which a 0.01 share of the rise gives 12.00 again. The test
    // on bids also avoids dividing by a share of zero.
    listing.finalPrice = offer.bids > 0 ? 1.00 + (offer.price - 1.00) / share : offer.price;
    return listing;
}

// One check: what the marketplace holds, and how its answer is spoilt.
struct Step
{
    // Every argument has a default, which gives the default constructor the meta-type needs and
    // lets the data rows write a plain check as a braced list of offers.
    Step(QList<Offer> held = {}, QString badTime = {}, bool stop = false, QString noNumber = {})
        : offers(std::move(held)), badTimeOf(std::move(badTime)), stopAfterWalk(stop), noNumberOf(std::move(noNumber))
    {
    }

    QList<Offer> offers;
    QString badTimeOf; // this item's end time cannot be read: the walk stops there
    bool stopAfterWalk = false; // the program is asked to stop while the check writes
    QString noNumberOf; // this item's price is no number
};

// Writes a correct answer first and then damages single values in its text, so that the processing
// meets bad input in an otherwise real answer. Both patterns are tied to the item id, leaving the
// other items as they were.
QString answerFor(const Step& step)
{
    market::SearchOutcome outcome;
    for (const Offer& offer : step.offers)
        outcome.items.append(listingOf(offer));
    outcome.totalItems = int(outcome.items.size());
    QString answer = QString::fromUtf8(
        market::writeSearchAnswer(outcome, {}, kNowMs, QStringLiteral("http://127.0.0.1:1"), {}));
    if (!step.badTimeOf.isEmpty()) {
        const QRegularExpression endTime(QStringLiteral("(<ItemID>%1</ItemID><EndTime>)[^<]*").arg(step.badTimeOf));
        Q_ASSERT(endTime.match(answer).hasMatch());
        // The captured part before the value is put back by \1, so only the time itself is
        // replaced.
        answer.replace(endTime, QStringLiteral("\\1next Tuesday"));
    }
    if (!step.noNumberOf.isEmpty()) {
        const QRegularExpression price(
            QStringLiteral("(<ItemID>%1</ItemID>.*?<ConvertedCurrentPrice[^>]*>)[^<]*").arg(step.noNumberOf),
            QRegularExpression::DotMatchesEverythingOption);
        Q_ASSERT(price.match(answer).hasMatch());
        answer.replace(price, QStringLiteral("\\1n/a"));
    }
    return answer;
}

// Records the structured reports.
class DropSession : public CheckSession
{
public:
    QList<PriceDrop> drops;
    QList<NewItems> newItems;
    QDateTime clock{QDate(2020, 6, 15), QTime(12, 0)};
    bool stopOnWrites = false;
    bool stopped = false;

    void showStatus(const QString& text) override
    {
        // Shown once the walk is over, before the writes.
        if (stopOnWrites && text == QLatin1String("Optimizing database..."))
            stopped = true;
    }
    void showNotice(const CheckNotice&) override { }
    void playAlertSound() override { }
    void showNewItems(const NewItems& found) override { newItems << found; }
    void showPriceDrop(const PriceDrop& drop) override { drops << drop; }
    FetchResult fetchText(const QString&) override { return FetchResult::withBody(QStringLiteral("OK")); }
    QDateTime now() const override { return clock; }
    bool stopRequested() const override { return stopped; }
};

// "id old>new kind currency".
QString dropText(const PriceDrop& drop)
{
    return QStringLiteral("%1 %2>%3 %4 %5")
        .arg(drop.item.itemId, drop.oldPrice, drop.newPrice,
             drop.kind == PriceKind::BuyItNow ? QStringLiteral("buynow") : QStringLiteral("current"),
             drop.item.currency);
}

bool tableExists(const QString& name)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:S0"), {name});
    return !query.eof();
}

// Counts the rows of every alert, so 0 means that nothing at all was remembered.
int firstSeenRows()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT alert FROM item_first_seen"));
    return query.rowCount();
}

// What the results show of an item: "price|buynow|currency".
QString storedRow(const QString& id)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT price, buynow, sCurren FROM auctions WHERE parent=:S0 AND ebayid=:S1"),
              {kAlert, id});
    return query.text(QStringLiteral("price")) + QLatin1Char('|') + query.text(QStringLiteral("buynow"))
           + QLatin1Char('|') + query.text(QStringLiteral("sCurren"));
}

} // namespace

// Lets QList<Step> be a test data column. It has to stand outside the unnamed namespace because
// the macro specialises a Qt template.
Q_DECLARE_METATYPE(Step)

class PriceDropsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.reset(); }
    void oldDatabaseGetsTheTable();
    void tableFromBeforeKindsStartsAfresh();
    void dropsAreTrue_data();
    void dropsAreTrue();
    void alertWithoutTheOptionWritesNothing();
    void newItemsAreReportedWithTheirFields();

private:
    QList<PriceDrop> check(const Step& step, bool priceDrops, DropSession* keep = nullptr);
    std::unique_ptr<test::TemplateDatabase> m_db;
};

// Every test function and every data row gets a new database, so no remembered price reaches the
// next one. The template has no first-seen table, hence the explicit call.
void PriceDropsTest::init()
{
    m_db = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_db->isOpen());
    QVERIFY(ensureFirstSeenTable());
}

// Runs one check from offers to reports and returns the drops. The session is new each time, so a
// stop requested in one check does not carry into the next; a caller that wants more than the
// drops passes keep and receives a copy of the whole session.
QList<PriceDrop> PriceDropsTest::check(const Step& step, bool priceDrops, DropSession* keep)
{
    // Counts on across all tests of the run, giving each check its own token: "PRICERUN0001",
    // "PRICERUN0002" and so on.
    static int run = 0;
    CheckRequest request;
    request.timeWindow = kAnytime;
    request.priceDrops = priceDrops;
    AuctionItem item;
    item.alertId = kAlert;
    item.runToken = QStringLiteral("PRICERUN%1").arg(++run, 4, 10, QLatin1Char('0'));
    DropSession session;
    session.stopOnWrites = step.stopAfterWalk;
    const QString problem = processResponse(answerFor(step), QStringLiteral("Lamps"), request, item, session);
    // A problem is expected exactly when the step spoils an end time. Any other combination is
    // only logged; the test's own comparisons decide whether it fails.
    if (problem.isEmpty() == !step.badTimeOf.isEmpty())
        qWarning() << "unexpected outcome:" << problem;
    if (keep)
        *keep = session;
    return session.drops;
}

void PriceDropsTest::oldDatabaseGetsTheTable()
{
    // The template is a database from before price drops.
    test::TemplateDatabase old;
    // Opening this second template makes it the database the helpers query: the table that init
    // created in the first one is not found here.
    QVERIFY(old.isOpen());
    QVERIFY(!tableExists(QStringLiteral("item_first_seen")));
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='auctions'"));
    const QString auctionsBefore = query.text(QStringLiteral("sql"));

    QVERIFY(ensureFirstSeenTable());
    QVERIFY(tableExists(QStringLiteral("item_first_seen")));
    QVERIFY(ensureFirstSeenTable()); // a second open changes nothing
    sqlSelect(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='auctions'"));
    QCOMPARE(query.text(QStringLiteral("sql")), auctionsBefore);

    // It is on the file: another connection sees it.
    {
        // Kept in an inner block because Qt wants every QSqlDatabase object of a connection gone
        // before removeDatabase is called.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pricecheck"));
        other.setDatabaseName(old.path());
        QVERIFY(other.open());
        QVERIFY(other.tables().contains(QStringLiteral("item_first_seen")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pricecheck"));
}

void PriceDropsTest::tableFromBeforeKindsStartsAfresh()
{
    // The table as the round before wrote it: the first price and the
    // lowest told, no kind.
    test::TemplateDatabase old;
    QVERIFY(old.isOpen());
    SqlQuery query;
    QVERIFY(sqlExec(query, QStringLiteral("CREATE TABLE item_first_seen (alert INTEGER NOT NULL, ebayid TEXT NOT "
                                          "NULL COLLATE NOCASE, price TEXT, currency TEXT, seen TEXT, told TEXT, "
                                          "PRIMARY KEY (alert, ebayid))")));
    // Stored as a Buy It Now price of 45.00; the auction has had its first bid since.
    QVERIFY(sqlExec(query, QStringLiteral("INSERT INTO item_first_seen VALUES (:S0, '901', '45.00', 'USD', '', '')"),
                    {kAlert}));
    QVERIFY(ensureFirstSeenTable());
    QVERIFY(ensureFirstSeenTable());

    // Had the old 45.00 been kept and compared, the bid of 12.00 would look like a huge drop.
    // Instead this check only sets a new starting price, and the following 8.00 is measured
    // against 12.00.
    QCOMPARE(check({{auction(QStringLiteral("901"), 12.00, 1)}}, true).size(), 0);
    QCOMPARE(check({{auction(QStringLiteral("901"), 8.00, 0)}}, true).size(), 1); // relisted lower
}

void PriceDropsTest::dropsAreTrue_data()
{
    // Each step is one check of the marketplace; "told" lists its drops as
    // "id old>new kind currency", one entry per check (empty: none).
    // "shown" is what the results show of the first item after the last
    // check: "price|buynow|currency".
    QTest::addColumn<QList<Step>>("checks");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("shown");
    const QString id = QStringLiteral("501");
    const QString other = QStringLiteral("502");

    // The Buy It Now price vanishes with the first bid, leaving 12.00 as the only price. Compared
    // with 45.00 it would be a false drop, so prices of different kinds must not be compared.
    QTest::newRow("first bid") << QList<Step>{{{auction(id, 10.00, 0, 45.00)}}, {{auction(id, 12.00, 1, 45.00)}}}
                               << QStringList{QString(), QString()} << QStringLiteral("12.00||USD");
    // The bids of 12.00 and 30.00 replace the starting price as they come, so the relisting at
    // 20.00 is told as a fall from 30.00 and not from the 45.00 of the first check.
    QTest::newRow("Buy It Now gone, bids rise, then relisted lower")
        << QList<Step>{{{auction(id, 10.00, 0, 45.00)}},
                       {{auction(id, 12.00, 1, 45.00)}},
                       {{auction(id, 30.00, 9, 45.00)}},
                       {{auction(id, 20.00, 0)}}}
        << QStringList{QString(), QString(), QString(), QStringLiteral("501 30.00>20.00 current USD")}
        << QStringLiteral("20.00||USD");
    // The bid stays at 5.00, so the drop can only come from the Buy It Now price, and its kind
    // must say so.
    QTest::newRow("Buy It Now revised down before any bid")
        << QList<Step>{{{auction(id, 5.00, 0, 40.00)}}, {{auction(id, 5.00, 0, 35.00)}}}
        << QStringList{QString(), QStringLiteral("501 40.00>35.00 buynow USD")} << QStringLiteral("5.00|35.00|USD");
    // 80.00 GBP against 100.00 USD is no drop although the number is smaller. The new currency
    // starts its own comparison, and 70.00 is then measured against 80.00.
    QTest::newRow("currency change") << QList<Step>{{{fixedPrice(id, 100.00)}},
                                                    {{fixedPrice(id, 80.00, QStringLiteral("GBP"))}},
                                                    {{fixedPrice(id, 70.00, QStringLiteral("GBP"))}}}
                                     << QStringList{QString(), QString(), QStringLiteral("501 80.00>70.00 buynow GBP")}
                                     << QStringLiteral("70.00|70.00|GBP");
    // The comparison is with the latest price, not the first: 12.00 is still above the original
    // 10.00 but is 20 % below 15.00.
    QTest::newRow("rise then drop") << QList<Step>{{{fixedPrice(id, 10.00)}},
                                                   {{fixedPrice(id, 15.00)}},
                                                   {{fixedPrice(id, 12.00)}}}
                                    << QStringList{QString(), QString(), QStringLiteral("501 15.00>12.00 buynow USD")}
                                    << QStringLiteral("12.00|12.00|USD");
    // The repeated 25.00 must not be told twice, and the next fall starts from 25.00 instead of
    // going back to 30.00.
    QTest::newRow("falls, stays, falls again") << QList<Step>{{{fixedPrice(id, 30.00)}},
                                                              {{fixedPrice(id, 25.00)}},
                                                              {{fixedPrice(id, 25.00)}},
                                                              {{fixedPrice(id, 20.00)}}}
                                               << QStringList{QString(), QStringLiteral("501 30.00>25.00 buynow USD"),
                                                              QString(), QStringLiteral("501 25.00>20.00 buynow USD")}
                                               << QStringLiteral("20.00|20.00|USD");
    // A converted price moves with the exchange rate: less than 3 % is no drop.
    QTest::newRow("exchange rate wobble")
        << QList<Step>{{{fixedPrice(id, 100.00)}},
                       {{fixedPrice(id, 98.10)}},
                       {{fixedPrice(id, 99.40)}},
                       {{fixedPrice(id, 96.40)}}}
        << QStringList{QString(), QString(), QString(), QStringLiteral("501 99.40>96.40 buynow USD")}
        << QStringLiteral("96.40|96.40|USD");
    // The limit itself counts as a drop: 97.00 is exactly 3 % below 100.00, whereas the 98.10 of
    // the row above is only 1.9 % below it and stays untold.
    QTest::newRow("a fall of 3 % exactly")
        << QList<Step>{{{fixedPrice(id, 100.00)}}, {{fixedPrice(id, 97.00)}}}
        << QStringList{QString(), QStringLiteral("501 100.00>97.00 buynow USD")} << QStringLiteral("97.00|97.00|USD");
    QTest::newRow("auction that gets bids") << QList<Step>{{{auction(id, 10.00, 0)}}, {{auction(id, 14.00, 3)}}}
                                            << QStringList{QString(), QString()} << QStringLiteral("14.00||USD");
    // The first check has no readable price to remember, so the second has nothing to compare
    // with: its 1.00 is stored without a report.
    QTest::newRow("a price that is no number")
        << QList<Step>{{{auction(id, 10.00, 0)}, {}, false, id}, {{auction(id, 1.00, 0)}}}
        << QStringList{QString(), QString()} << QStringLiteral("1.00||USD");
    // The second answer breaks at item 502, after 501 has been walked. The drop of 501 is still
    // told in that check, and the complete third answer must not tell it again.
    QTest::newRow("drop in a page that stops part-way")
        << QList<Step>{{{fixedPrice(id, 30.00), fixedPrice(other, 5.00)}},
                       {{fixedPrice(id, 20.00), fixedPrice(other, 5.00)}, other},
                       {{fixedPrice(id, 20.00), fixedPrice(other, 5.00)}}}
        << QStringList{QString(), QStringLiteral("501 30.00>20.00 buynow USD"), QString()}
        << QStringLiteral("20.00|20.00|USD");
    // Told only when it can reach the user: the next check tells it.
    QTest::newRow("drop while the program stops")
        << QList<Step>{{{fixedPrice(id, 30.00)}}, {{fixedPrice(id, 20.00)}, {}, true}, {{fixedPrice(id, 20.00)}}}
        << QStringList{QString(), QString(), QStringLiteral("501 30.00>20.00 buynow USD")}
        << QStringLiteral("20.00|20.00|USD");
}

void PriceDropsTest::dropsAreTrue()
{
    QFETCH(QList<Step>, checks);
    QFETCH(QStringList, told);
    QFETCH(QString, shown);
    QStringList seen;
    for (const Step& step : checks) {
        const QList<PriceDrop> drops = check(step, true);
        // A told entry describes one drop at most, and only the first is turned into text, so a
        // second one would otherwise pass unnoticed.
        QVERIFY(drops.size() <= 1);
        seen << (drops.isEmpty() ? QString() : dropText(drops.first()));
        if (!drops.isEmpty()) {
            QCOMPARE(drops.first().alertId, kAlert);
            QCOMPARE(drops.first().alertName, QStringLiteral("Lamps"));
            QCOMPARE(drops.first().item.title, QStringLiteral("Lot %1 & more").arg(drops.first().item.itemId));
        }
    }
    QCOMPARE(seen, told);
    QCOMPARE(storedRow(checks.first().offers.first().id), shown);

    // What is marked told was told.
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT told FROM item_first_seen WHERE alert=:S0 AND ebayid=:S1"),
              {kAlert, checks.first().offers.first().id});
    // The last drop told decides. From "501 30.00>20.00 buynow USD" the text after ">" is taken
    // and cut at the first space, giving "20.00"; with no drop at all it stays empty, as the
    // column must.
    QString toldAt;
    for (const QString& entry : told) {
        if (!entry.isEmpty())
            toldAt = entry.section(QLatin1Char('>'), 1).section(QLatin1Char(' '), 0, 0);
    }
    QCOMPARE(query.text(QStringLiteral("told")), toldAt);
}

void PriceDropsTest::alertWithoutTheOptionWritesNothing()
{
    check({{fixedPrice(QStringLiteral("601"), 30.00)}}, false);
    // A fall from 30.00 to 10.00 is far beyond the 3 % limit, so only the switched-off option can
    // explain the silence. No rows may be left either, not even a starting price.
    const QList<PriceDrop> drops = check({{fixedPrice(QStringLiteral("601"), 10.00)}}, false);
    QVERIFY(drops.isEmpty());
    QCOMPARE(firstSeenRows(), 0);
}

void PriceDropsTest::newItemsAreReportedWithTheirFields()
{
    DropSession session;
    // One plain auction and one with both prices, so the second can prove that bid and Buy It Now
    // arrive in separate fields. The "&" in the titles also shows that text survives being written
    // into the answer and read back.
    check({{auction(QStringLiteral("701"), 3.00, 0), auction(QStringLiteral("702"), 4.00, 0, 6.00)}}, false, &session);
    QCOMPARE(session.newItems.size(), 1);
    const NewItems& found = session.newItems.first();
    QCOMPARE(found.count, 2);
    QCOMPARE(found.alertId, kAlert);
    QCOMPARE(found.items.size(), 2);
    QCOMPARE(found.items.at(0).itemId, QStringLiteral("701"));
    QCOMPARE(found.items.at(0).title, QStringLiteral("Lot 701 & more"));
    QCOMPARE(found.items.at(0).currency, QStringLiteral("USD"));
    QCOMPARE(found.items.at(1).price, QStringLiteral("4.00"));
    QCOMPARE(found.items.at(1).buyItNowPrice, QStringLiteral("6.00"));
    QVERIFY(found.items.at(1).hasBidAndBuyItNow());
    QVERIFY(!found.items.at(1).localEndTime.isEmpty());

    // Seen again: no longer new, nothing reported.
    DropSession again;
    // The same offers under a new run token: it is the stored items that make them known, not the
    // token.
    check({{auction(QStringLiteral("701"), 3.00, 0), auction(QStringLiteral("702"), 4.00, 0, 6.00)}}, false, &again);
    QVERIFY(again.newItems.isEmpty());
}

QUORVEL_TEST_MAIN(PriceDropsTest)
#include "tst_price_drops.moc"

#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckSession.h"
#include "checking/FirstSeenPrices.h"
#include "checking/ResponseProcessing.h"
#include "storage/SqlQuery.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTest>

using namespace quorvel;

namespace {

// An item of a made-up answer: id, current price, Buy It Now price (empty:
// an auction).
struct Offer
{
    QString id;
    QString price;
    QString buyItNowPrice;
};

QString answerWith(const QList<Offer>& offers)
{
    QString items;
    for (const Offer& offer : offers) {
        items += QStringLiteral("<Item><ItemID>%1</ItemID><Title>Item %1 &amp; more</Title>"
                                "<ConvertedCurrentPrice currencyID=\"USD\">%2</ConvertedCurrentPrice>")
                     .arg(offer.id, offer.price);
        if (!offer.buyItNowPrice.isEmpty())
            items += QStringLiteral("<ConvertedBuyItNowPrice currencyID=\"USD\">%1</ConvertedBuyItNowPrice>")
                         .arg(offer.buyItNowPrice);
        items += QStringLiteral("<StartTime>2020-06-15T11:00:00.000Z</StartTime>"
                                "<EndTime>2020-06-18T11:00:00.000Z</EndTime></Item>");
    }
    return QStringLiteral("<?xml version=\"1.0\"?><FindItemsAdvancedResponse><Timestamp>2020-06-15T12:00:00.000Z"
                          "</Timestamp><Ack>Success</Ack><Build>b</Build><Version>1</Version><SearchResult>"
                          "<ItemArray>%1</ItemArray></SearchResult><TotalItems>1</TotalItems>"
                          "</FindItemsAdvancedResponse>")
        .arg(items);
}

// Records the structured reports.
class DropSession : public CheckSession
{
public:
    QList<PriceDrop> drops;
    QList<NewItems> newItems;
    QDateTime clock{QDate(2020, 6, 15), QTime(12, 0)};

    void showStatus(const QString&) override { }
    void showNotice(const CheckNotice&) override { }
    void playAlertSound() override { }
    void showNewItems(const NewItems& found) override { newItems << found; }
    void showPriceDrop(const PriceDrop& drop) override { drops << drop; }
    FetchResult fetchText(const QString&) override { return FetchResult::withBody(QStringLiteral("OK")); }
    QDateTime now() const override { return clock; }
    bool stopRequested() const override { return false; }
};

bool tableExists(const QString& name)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:S0"), {name});
    return !query.eof();
}

int firstSeenRows()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT alert FROM item_first_seen"));
    return query.rowCount();
}

constexpr qint32 kAlert = 31;
constexpr qint64 kAnytime = 290LL * 24 * 3600;

} // namespace

Q_DECLARE_METATYPE(Offer)

class PriceDropsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.reset(); }
    void oldDatabaseGetsTheTable();
    void dropIsToldOncePerDrop_data();
    void dropIsToldOncePerDrop();
    void alertWithoutTheOptionWritesNothing();
    void newItemsAreReportedWithTheirFields();

private:
    QList<PriceDrop> check(const QList<Offer>& offers, bool priceDrops, DropSession* keep = nullptr);
    std::unique_ptr<test::TemplateDatabase> m_db;
};

void PriceDropsTest::init()
{
    m_db = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_db->isOpen());
    QVERIFY(ensureFirstSeenTable());
}

QList<PriceDrop> PriceDropsTest::check(const QList<Offer>& offers, bool priceDrops, DropSession* keep)
{
    static int run = 0;
    CheckRequest request;
    request.timeWindow = kAnytime;
    request.priceDrops = priceDrops;
    AuctionItem item;
    item.alertId = kAlert;
    item.runToken = QStringLiteral("PRICERUN%1").arg(++run, 4, 10, QLatin1Char('0'));
    DropSession session;
    const QString problem = processResponse(answerWith(offers), QStringLiteral("Lamps"), request, item, session);
    if (!problem.isEmpty())
        qWarning() << problem;
    if (keep)
        *keep = session;
    return session.drops;
}

void PriceDropsTest::oldDatabaseGetsTheTable()
{
    // The template is a database from before price drops.
    test::TemplateDatabase old;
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
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pricecheck"));
        other.setDatabaseName(old.path());
        QVERIFY(other.open());
        QVERIFY(other.tables().contains(QStringLiteral("item_first_seen")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pricecheck"));
}

void PriceDropsTest::dropIsToldOncePerDrop_data()
{
    // Each check offers the item at these prices; "told" lists the drops as
    // "old>new", one entry per check.
    QTest::addColumn<QList<Offer>>("checks");
    QTest::addColumn<QStringList>("told");
    const QString id = QStringLiteral("501");
    QTest::newRow("fixed price falls, stays, falls again")
        << QList<Offer>{{id, QStringLiteral("30.00"), QStringLiteral("30.00")},
                        {id, QStringLiteral("25.00"), QStringLiteral("25.00")},
                        {id, QStringLiteral("25.00"), QStringLiteral("25.00")},
                        {id, QStringLiteral("20.00"), QStringLiteral("20.00")}}
        << QStringList{QString(), QStringLiteral("30.00>25.00"), QString(), QStringLiteral("25.00>20.00")};
    QTest::newRow("fixed price counts, not the current bid")
        << QList<Offer>{{id, QStringLiteral("5.00"), QStringLiteral("40.00")},
                        {id, QStringLiteral("9.00"), QStringLiteral("35.00")}}
        << QStringList{QString(), QStringLiteral("40.00>35.00")};
    QTest::newRow("auction that gets bids")
        << QList<Offer>{{id, QStringLiteral("10.00"), QString()}, {id, QStringLiteral("14.00"), QString()}}
        << QStringList{QString(), QString()};
    QTest::newRow("auction relisted lower")
        << QList<Offer>{{id, QStringLiteral("10.00"), QString()}, {id, QStringLiteral("8.00"), QString()}}
        << QStringList{QString(), QStringLiteral("10.00>8.00")};
    QTest::newRow("price up, then down to the first: no drop")
        << QList<Offer>{{id, QStringLiteral("10.00"), QStringLiteral("10.00")},
                        {id, QStringLiteral("12.00"), QStringLiteral("12.00")},
                        {id, QStringLiteral("10.00"), QStringLiteral("10.00")}}
        << QStringList{QString(), QString(), QString()};
    QTest::newRow("a price that is no number")
        << QList<Offer>{{id, QStringLiteral("n/a"), QString()}, {id, QStringLiteral("1.00"), QString()}}
        << QStringList{QString(), QString()};
}

void PriceDropsTest::dropIsToldOncePerDrop()
{
    QFETCH(QList<Offer>, checks);
    QFETCH(QStringList, told);
    QStringList seen;
    for (const Offer& offer : checks) {
        const QList<PriceDrop> drops = check({offer}, true);
        QVERIFY(drops.size() <= 1);
        seen << (drops.isEmpty() ? QString()
                                 : drops.first().oldPrice + QLatin1Char('>') + drops.first().item.countedPrice());
        if (!drops.isEmpty()) {
            QCOMPARE(drops.first().alertId, kAlert);
            QCOMPARE(drops.first().alertName, QStringLiteral("Lamps"));
            QCOMPARE(drops.first().item.itemId, offer.id);
        }
    }
    QCOMPARE(seen, told);
}

void PriceDropsTest::alertWithoutTheOptionWritesNothing()
{
    check({{QStringLiteral("601"), QStringLiteral("30.00"), QStringLiteral("30.00")}}, false);
    const QList<PriceDrop> drops = check({{QStringLiteral("601"), QStringLiteral("10.00"), QStringLiteral("10.00")}},
                                         false);
    QVERIFY(drops.isEmpty());
    QCOMPARE(firstSeenRows(), 0);
}

void PriceDropsTest::newItemsAreReportedWithTheirFields()
{
    DropSession session;
    check({{QStringLiteral("701"), QStringLiteral("3.00"), QString()},
           {QStringLiteral("702"), QStringLiteral("4.00"), QStringLiteral("6.00")}},
          false, &session);
    QCOMPARE(session.newItems.size(), 1);
    const NewItems& found = session.newItems.first();
    QCOMPARE(found.count, 2);
    QCOMPARE(found.alertId, kAlert);
    QCOMPARE(found.items.size(), 2);
    QCOMPARE(found.items.at(0).itemId, QStringLiteral("701"));
    QCOMPARE(found.items.at(0).title, QStringLiteral("Item 701 & more"));
    QCOMPARE(found.items.at(0).currency, QStringLiteral("USD"));
    QCOMPARE(found.items.at(1).countedPrice(), QStringLiteral("6.00"));
    QVERIFY(!found.items.at(1).localEndTime.isEmpty());

    // Seen again: no longer new, nothing reported.
    DropSession again;
    check({{QStringLiteral("701"), QStringLiteral("3.00"), QString()},
           {QStringLiteral("702"), QStringLiteral("4.00"), QStringLiteral("6.00")}},
          false, &again);
    QVERIFY(again.newItems.isEmpty());
}

QUORVEL_TEST_MAIN(PriceDropsTest)
#include "tst_price_drops.moc"

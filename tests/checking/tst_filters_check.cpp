// Checks of alerts with filters: the keys their requests carry, the details
// their checks keep, relists and 30-day renewals through a sequence of
// checks, the prices kept for watched auctions and when their reminders
// fall due.
#include "RecordingSession.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertFilters.h"
#include "checking/ItemDetails.h"
#include "checking/LocalTime.h"
#include "checking/ResponseProcessing.h"
#include "checking/SearchRequest.h"
#include "checking/WatchedItems.h"
#include "notices/ForwardDocument.h"
#include "storage/SqlQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Each answer carries this as its service time. A lot's end is turned into local time by its
// distance from it: an end of 12:30 lies 30 minutes ahead, so the check stores its own clock plus
// 30 minutes.
const QString kTimestamp = QStringLiteral("2024-03-01T12:00:00.000Z");

// One lot of an answer. It stays an aggregate so that the tests can brace-initialise it in field
// order; the last two fields have defaults and may be left off.
struct Lot
{
    QString id;
    QString start;
    QString end;
    // When the lot was first listed. Equal to start for a first listing, earlier than start for a
    // relist.
    QString origin;
    QString seller = QStringLiteral("Bulk.Deals-247");
    QString listingType = QStringLiteral("Chinese");
};

// A result answer of the lots, each with its details.
QString answerOf(const QList<Lot>& lots)
{
    // An empty list leaves this empty, and the answer then reports success with no lots and a
    // total of 0. The sweep tests rely on that.
    QString items;
    for (const Lot& lot : lots)
        items += QStringLiteral(
                     "<Item><ItemID>%1</ItemID><StartTime>%2</StartTime><EndTime>%3</EndTime>"
                     "<ListingType>%6</ListingType><BidCount>0</BidCount>"
                     "<ConvertedCurrentPrice currencyID=\"USD\">9.99</ConvertedCurrentPrice>"
                     "<Title>Wholesale Lot 25 Phone Cases</Title><SellerUserID>%5</SellerUserID>"
                     "<SellerFeedbackScore>900</SellerFeedbackScore><Country>US</Country>"
                     "<PostalCode>752**</PostalCode><Distance unit=\"km\">12.5</Distance>"
                     "<ConditionID>1000</ConditionID><ConditionDisplayName>Brand New</ConditionDisplayName>"
                     "<ShippingCost currencyID=\"USD\">0.00</ShippingCost><OriginTime>%4</OriginTime></Item>")
                     .arg(lot.id, lot.start, lot.end, lot.origin, lot.seller, lot.listingType);
    // The second arg call fills the lowest marker left, %3, and scans the inserted items as well.
    // A lot field holding a percent sign and a digit would therefore be changed here.
    return QStringLiteral("<R><Timestamp>%1</Timestamp><Ack>Success</Ack><Build>b</Build><Version>v</Version>"
                          "<SearchResult><ItemArray>%2</ItemArray></SearchResult><TotalItems>%3</TotalItems></R>")
        .arg(kTimestamp, items)
        .arg(lots.size());
}

// Gives the alert's stored lots as "id:status" texts, such as "401:seen". Sorting by id lets a
// test compare the whole list at once, so a lot too many fails as well as a missing one.
QStringList statusesOf(qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT ebayid, status FROM auctions WHERE parent=:S0 ORDER BY ebayid"), {alertId});
    QStringList rows;
    // The select already stands on the first row, so the loop reads before it steps on.
    for (; !query.eof(); query.next())
        rows << query.text(QStringLiteral("ebayid")) + QLatin1Char(':') + query.text(QStringLiteral("status"));
    return rows;
}

// Counts the rows of the whole table, whichever alert they belong to, so details left behind under
// another alert id would show up too.
int detailRows()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT count(*) AS n FROM auction_details"));
    return query.integer(QStringLiteral("n"));
}

// Builds a watch as the user's click would leave it, without a price. The end is local text, day
// before month, as parseLocalTime reads it.
WatchedItem watched(qint32 alertId, const QString& id, const QString& localEnd, bool reminded = false)
{
    WatchedItem item;
    item.alertId = alertId;
    item.itemId = id;
    item.title = QStringLiteral("Lot ") + id;
    item.localEndTime = localEnd;
    item.reminded = reminded;
    return item;
}

} // namespace

// Lets a data table hold AlertFilters in a column. The macro has to stand outside every namespace,
// with the full type name.
Q_DECLARE_METATYPE(quorvel::AlertFilters)

class FiltersCheckTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemplateDatabase> m_db;
    // Set anew by init, which QtTest runs before each test function and each of its data rows.
    // Rows therefore share no stored lots.
    qint32 m_alert = 0;
    // Not reset by init, so the number goes on rising from test to test and no two checks share a
    // run token.
    int m_run = 0;

    // One check of the alert with these filters; returns what it reported.
    QStringList check(const QString& answer, const AlertFilters& filters, RecordingSession& session)
    {
        // The filters go through the database because buildSearchRequest is given only the alert
        // id and the keywords. Storing them after the request was built would test the filters of
        // the check before.
        if (!saveAlertFilters(m_alert, filters)) {
            // QFAIL cannot be used here: it ends in a return without a value, which a function
            // returning a list does not allow. qFail only records the failure, so the function has
            // to return by itself.
            QTest::qFail("the filters were not stored", __FILE__, __LINE__);
            return {};
        }
        CheckRequest request = buildSearchRequest(m_alert, QStringLiteral("phone"));
        // With the sound on, a check that tells of new lots leaves two calls, the sound and then
        // the notice. The tests count on 2 for told and 0 for silent.
        request.audio = true;
        AuctionItem item;
        item.alertId = m_alert;
        // Pads the number to four digits: the seventh check gets RUNTOKEN0007.
        item.runToken = QStringLiteral("RUNTOKEN%1").arg(++m_run, 4, 10, QLatin1Char('0'));
        // One session serves several checks of a test. Without clearing, the calls of an earlier
        // check would be counted again.
        session.calls.clear();
        // An empty text means that the answer was processed; anything else is the problem, and it
        // fails the test with that text.
        const QString problem = processResponse(answer, QStringLiteral("Lots"), request, item, session);
        if (!problem.isEmpty())
            QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
        // Keeps the order of the calls, so last() is the notice whenever the check told something.
        return session.calls.filter(QRegularExpression(QStringLiteral("^(sound|notice:)")));
    }

private slots:
    void init()
    {
        // Takes a fresh copy for each row; the alert is then inserted into it, and its new id
        // replaces the one of the row before.
        m_db = std::make_unique<TemplateDatabase>();
        QVERIFY(m_db->isOpen());
        QVERIFY(ensureAlertFiltersTable() && ensureItemDetailsTable() && ensureWatchedItemsTable());
        AlertFields fields;
        fields.name = QStringLiteral("Lots");
        fields.keywords = QStringLiteral("phone");
        fields.timeWindow = qint32(6);
        m_alert = insertAlert(fields);
        qputenv("QUORVEL_SERVICE_HOST", "service.example.com");
    }
    // Closes the old database before init opens the next. Assigning over a live pointer would
    // build the new one while the old was still open.
    void cleanup() { m_db.reset(); }

    // Each row pairs a set of filters with the exact text they add to the request. Wherever a
    // filter needs the service, itemDetails comes first and appears once, however many filters are
    // set.
    void eachFilterHasItsKey_data()
    {
        QTest::addColumn<AlertFilters>("filters");
        QTest::addColumn<QString>("keys");
        AlertFilters f;
        QTest::newRow("none") << f << QString();
        // Changing f here leaves the row above as it was, since a row takes a copy. Marking
        // relists has no key of its own and asks only for the details.
        f.markRelists = true;
        QTest::newRow("relists marked: details only") << f << "&itemDetails=True";
        // Emptied between the rows, or the keys of one filter would turn up in the next.
        f = {};
        f.sellers = {"Bulk.Deals-247", "mega_lots_usa"};
        f.excludedSellers = {"a1b2c3d4e5f6g7h8"};
        // Lists are joined with a bar, which is percent-encoded as %7C in the request.
        QTest::newRow("seller lists") << f
                                      << "&itemDetails=True&sellers=Bulk.Deals-247%7Cmega_lots_usa"
                                         "&excludeSellers=a1b2c3d4e5f6g7h8";
        f = {};
        f.minFeedbackScore = 500;
        f.minPositivePercent = 98.5;
        QTest::newRow("feedback") << f << "&itemDetails=True&minFeedbackScore=500&minPositivePercent=98.5";
        f = {};
        f.itemCountry = "CN";
        QTest::newRow("country") << f << "&itemDetails=True&itemLocationCountry=CN";
        f = {};
        // The last value chooses the unit; true gives km.
        f.pickup = PickupArea{"GB", "LS13AD", 25, true};
        QTest::newRow("pickup") << f
                                << "&itemDetails=True&pickupCountry=GB&pickupPostalCode=LS13AD&pickupRadius=25"
                                   "&pickupRadiusUnit=km";
        f = {};
        f.conditionIds = {1000, 3000};
        f.freeShippingOnly = true;
        f.shipsToCountry = "DE";
        QTest::newRow("condition and shipping")
            << f << "&itemDetails=True&conditionIds=1000%7C3000&freeShipping=True&deliveryCountry=DE";
        f = {};
        // The reminder time matters only for the watched auctions on this side, so it does not
        // even ask for the details.
        f.reminderMinutes = 30;
        QTest::newRow("a reminder time alone sends nothing") << f << QString();
    }

    // Tests the keys twice: straight from filterKeys, then at the end of a request built from the
    // stored filters. The last comparison shows that storing and loading lose no field.
    void eachFilterHasItsKey()
    {
        QFETCH(AlertFilters, filters);
        QFETCH(QString, keys);
        QCOMPARE(filterKeys(filters), keys);
        // After every key of the request, whose signature does not change.
        QVERIFY(saveAlertFilters(m_alert, filters));
        const CheckRequest request = buildSearchRequest(m_alert, QStringLiteral("phone"));
        // In the row without filters keys is empty, so the address must end with the nonce itself.
        QVERIFY(request.url.endsWith(QStringLiteral("&securityKey=") + request.nonce + keys));
        QCOMPARE(loadAlertFilters(m_alert), filters);
    }

    // Drops the table that init made. Building the request must then fall back to default filters
    // instead of failing, and the address asks for no details.
    void anOldDatabaseWithoutTheTablesChecksAsBefore()
    {
        SqlQuery query;
        QVERIFY(sqlExec(query, QStringLiteral("DROP TABLE alert_filters")));
        const CheckRequest request = buildSearchRequest(m_alert, QStringLiteral("phone"));
        QVERIFY(!request.url.contains(QStringLiteral("itemDetails")));
        QCOMPARE(request.filters, AlertFilters{});
    }

    // A single filter is enough to have the details kept. The lot passes through a whole check, so
    // this covers the reading of the answer as well as the storing.
    void theDetailsOfAnAlertWithFiltersAreKept()
    {
        RecordingSession session;
        AlertFilters filters;
        filters.freeShippingOnly = true;
        check(answerOf({{"301", "2024-03-01T10:00:00.000Z", "2024-03-02T10:00:00.000Z", "2024-03-01T10:00:00.000Z"}}),
              filters, session);
        // value() gives empty details when the lot has no row, so a check that stored nothing
        // fails at the first comparison.
        const StoredDetails stored = loadItemDetails(m_alert).value(QStringLiteral("301"));
        QCOMPARE(stored.details.seller, QStringLiteral("Bulk.Deals-247"));
        QCOMPARE(stored.details.feedbackScore, QStringLiteral("900"));
        // Put together from three elements of the answer: country, masked postal code and distance
        // with its unit.
        QCOMPARE(stored.details.locationText(), QStringLiteral("US 752**, 12.5 km"));
        QCOMPARE(stored.details.conditionText(), QStringLiteral("Brand New"));
        QCOMPARE(stored.details.shippingCost, QStringLiteral("0.00"));
        QCOMPARE(stored.details.shippingCurrency, QStringLiteral("USD"));
        QCOMPARE(stored.details.listingType, QStringLiteral("Chinese"));
        QVERIFY(!stored.relisted);
        // The filters taken off: the next check keeps no details, and the
        // sweep takes the old ones with the lots they belong to.
        check(answerOf({}), AlertFilters{}, session);
        // After this second answer without lot 301, both its result row and its details row must
        // be gone.
        check(answerOf({}), filters, session);
        QCOMPARE(detailRows(), 0);
        QCOMPARE(statusesOf(m_alert), QStringList());
    }

    // A lot listed again comes back with a new id and its first listing's
    // time: stored and shown as relisted, told only when the alert asks.
    void aRelistIsNotNew_data()
    {
        // told matters only where marked is true. The third row has it false and still expects a
        // notice, because an alert that does not mark relists treats 402 like any other lot.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("told");
        QTest::newRow("relists marked, not told") << true << false;
        QTest::newRow("relists marked and told") << true << true;
        QTest::newRow("relists not marked: as before") << false << false;
    }

    // Three checks in a row on one database: the first listing, its relist, then the relist with
    // two further lots. Each check depends on what the one before stored, so their order matters.
    void aRelistIsNotNew()
    {
        QFETCH(bool, marked);
        QFETCH(bool, told);
        AlertFilters filters;
        filters.markRelists = marked;
        filters.tellRelistsAsNew = told;
        RecordingSession session;
        // Its origin equals its start, which makes it a first listing, told as new in every row.
        const Lot first{"401", "2024-02-26T12:00:00.000Z", "2024-02-29T12:00:00.000Z", "2024-02-26T12:00:00.000Z"};
        QCOMPARE(check(answerOf({first}), filters, session).size(), 2);

        // The first did not sell; the seller lists the lot again.
        const Lot relist{"402", "2024-02-29T13:00:00.000Z", "2024-03-03T13:00:00.000Z", first.start};
        // Lot 402 starts on 29 February but was first listed on 26 February. Lot 401 is in the
        // answer again and must turn from new to seen.
        const QStringList reported = check(answerOf({first, relist}), filters, session);
        // The status is the same in all three rows: the filters decide what is told, not whether a
        // relist is stored as new.
        QCOMPARE(statusesOf(m_alert), (QStringList{"401:seen", "402:new"}));
        // Marked and not told gives false; marked and told gives true; not marked gives true.
        const bool notice = !marked || told;
        QCOMPARE(reported.size(), notice ? 2 : 0);
        if (notice)
            QVERIFY(reported.last().contains(QStringLiteral("1 new auction(s) found")));
        // An alert without filters keeps no details rows, so the lookup finds nothing and the flag
        // reads false.
        QCOMPARE(loadItemDetails(m_alert).value(QStringLiteral("402")).relisted, marked);
        QCOMPARE(detailRows(), marked ? 2 : 0);

        // A relist and a new lot together: only the new one is told.
        const Lot fresh{"403", "2024-03-01T11:00:00.000Z", "2024-03-04T11:00:00.000Z", "2024-03-01T11:00:00.000Z"};
        const Lot again{"404", "2024-03-01T11:30:00.000Z", "2024-03-04T11:30:00.000Z", first.start};
        // Lot 402 is known by now and no longer counts. Lot 403 counts in every row and 404,
        // another relist, only where relists are told: 2 with a notice for relists, otherwise 1.
        const QStringList both = check(answerOf({relist, fresh, again}), filters, session);
        QVERIFY(both.last().contains(notice ? QStringLiteral("2 new auction(s) found")
                                            : QStringLiteral("1 new auction(s) found")));
    }

    // A listing that renews every 30 days keeps its item id: the checks
    // after its renewal see it again, with another end time, and never
    // tell it as new.
    void aThirtyDayRenewalIsNoNewItem()
    {
        // Marks relists on purpose, so that a renewal wrongly taken for a relist would show in the
        // flag at the end.
        AlertFilters filters;
        filters.markRelists = true;
        RecordingSession session;
        Lot renewing{"501",
                     "2024-01-31T12:00:00.000Z",
                     "2024-03-01T12:00:00.000Z",
                     "2024-01-31T12:00:00.000Z",
                     QStringLiteral("Bulk.Deals-247"),
                     QStringLiteral("FixedPriceItem")};
        QCOMPARE(check(answerOf({renewing}), filters, session).size(), 2);
        // The renewal moves only the end, by 30 days from 1 to 31 March. Id, start and origin
        // stay, and it is by the id that the check knows the lot again.
        renewing.end = QStringLiteral("2024-03-31T12:00:00.000Z");
        // Moves the session's clock an hour on between the checks; the Timestamp in the answers
        // stays the same.
        session.clock = session.clock.addSecs(3600);
        QVERIFY(check(answerOf({renewing}), filters, session).isEmpty());
        QCOMPARE(statusesOf(m_alert), QStringList{"501:seen"});
        QVERIFY(!loadItemDetails(m_alert).value(QStringLiteral("501")).relisted);
    }

    // What a forward sends of a new lot: its details for an alert that keeps
    // them, exactly the fields of before for one that does not.
    void forwardsCarryTheDetails_data()
    {
        QTest::addColumn<bool>("keepsDetails");
        QTest::newRow("no filters") << false;
        QTest::newRow("relists marked") << true;
    }

    void forwardsCarryTheDetails()
    {
        QFETCH(bool, keepsDetails);
        AlertFilters filters;
        filters.markRelists = keepsDetails;
        // The lot below was first listed a month before its start. Without this, the alert that
        // marks relists would hold it back and there would be nothing to forward. Set alone, as in
        // the row without filters, it must not make the alert keep details.
        filters.tellRelistsAsNew = true;
        RecordingSession session;
        // No earlier lot is stored, so the relisted flag tested below cannot come from a match
        // with a known listing.
        check(answerOf({{"651", "2024-03-01T10:00:00.000Z", "2024-03-02T10:00:00.000Z", "2024-02-01T10:00:00.000Z"}}),
              filters, session);
        QCOMPARE(session.lastNewItems.items.size(), 1);
        // The JSON conversions give empty values instead of failing, so a document of another
        // shape ends as an empty object and fails at the comparison of the keys.
        const QJsonObject forwarded = QJsonDocument::fromJson(
                                          forwardDocument(session.lastNewItems, [](const QString& id) { return id; }))
                                          .object()
                                          .value(QStringLiteral("items"))
                                          .toArray()
                                          .first()
                                          .toObject();
        QStringList keys{"buyItNowPrice", "currency", "currentPrice", "endTime", "id",
                         "page",          "picture",  "price",        "title"};
        if (keepsDetails)
            keys << QStringList{
                "condition",           "conditionId",           "country",      "location",        "relisted", "seller",
                "sellerFeedbackScore", "sellerPositivePercent", "shippingCost", "shippingCurrency"};
        // QJsonObject returns its keys sorted, so the expected list has to be sorted too once the
        // detail names are added. Comparing whole lists also catches a field too many.
        keys.sort();
        QCOMPARE(forwarded.keys(), keys);
        if (!keepsDetails)
            return;
        QCOMPARE(forwarded.value(QStringLiteral("seller")).toString(), QStringLiteral("Bulk.Deals-247"));
        QCOMPARE(forwarded.value(QStringLiteral("sellerFeedbackScore")).toString(), QStringLiteral("900"));
        QCOMPARE(forwarded.value(QStringLiteral("condition")).toString(), QStringLiteral("Brand New"));
        QCOMPARE(forwarded.value(QStringLiteral("conditionId")).toString(), QStringLiteral("1000"));
        QCOMPARE(forwarded.value(QStringLiteral("location")).toString(),
                 session.lastNewItems.items.first().details->locationText());
        // Compares with fixed text as well, since the comparison above would also hold if both
        // sides were empty.
        QVERIFY(forwarded.value(QStringLiteral("location")).toString().startsWith(QStringLiteral("US 752**")));
        QCOMPARE(forwarded.value(QStringLiteral("shippingCost")).toString(), QStringLiteral("0.00"));
        // First listed a month before its start: a relist, told as new here.
        QCOMPARE(forwarded.value(QStringLiteral("relisted")).toBool(), true);
    }

    // The alert has no filters here: keeping a watched auction's price up to date does not depend
    // on them.
    void aCheckKeepsTheWatchedAuctionsPrice()
    {
        RecordingSession session;
        const QDateTime later = session.clock.addSecs(120);
        // The watch starts with a wrong end, a day late, so the comparison of the end below proves
        // that the check replaced it.
        QVERIFY(watchItem(watched(m_alert, "601", "02/03/2024 12:00:00")));
        // Moved on before the check, so priceSeenAt can equal later only if it was taken from the
        // clock during the check.
        session.clock = later;
        check(answerOf({{"601", "2024-03-01T10:00:00.000Z", "2024-03-01T12:30:00.000Z", "2024-03-01T10:00:00.000Z"}}),
              AlertFilters{}, session);
        const QList<WatchedItem> items = watchedItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().price, QStringLiteral("9.99"));
        QCOMPARE(items.first().priceSeenAt, later);
        // The end the check converted to the local clock.
        QCOMPARE(items.first().localEndTime, formatLocalTime(later.addSecs(30 * 60)));
        // The sweep of results leaves watched items alone.
        check(answerOf({}), AlertFilters{}, session);
        QCOMPARE(watchedItems().size(), 1);
    }

    // A reminder is due from the end less the minutes, that moment included, up to the end, which
    // is excluded. With 10 minutes this runs from 11:50:00 to just before 12:00:00; with 5 it
    // starts at 11:55:00, so 11:54:00 is too early.
    void remindersFallDueOnceBeforeTheEnd_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("reminded");
        QTest::addColumn<bool>("due");
        // The auction ends at 12:00:00.
        QTest::newRow("an hour before") << "01/03/2024 11:00:00" << 10 << false << false;
        QTest::newRow("just before the time") << "01/03/2024 11:49:59" << 10 << false << false;
        QTest::newRow("at the time") << "01/03/2024 11:50:00" << 10 << false << true;
        QTest::newRow("late, still running") << "01/03/2024 11:59:30" << 10 << false << true;
        QTest::newRow("already reminded") << "01/03/2024 11:55:00" << 10 << true << false;
        QTest::newRow("ended") << "01/03/2024 12:00:00" << 10 << false << false;
        QTest::newRow("sixty minutes") << "01/03/2024 11:00:00" << 60 << false << true;
        QTest::newRow("five minutes") << "01/03/2024 11:54:00" << 5 << false << false;
    }

    // Tests two functions on the same watch: dueReminders says what to remind of now,
    // nextReminderAt when to look again. Both must agree that a watch already reminded or ended
    // needs nothing more.
    void remindersFallDueOnceBeforeTheEnd()
    {
        QFETCH(QString, now);
        QFETCH(int, minutes);
        QFETCH(bool, reminded);
        QFETCH(bool, due);
        const QDateTime wallNow = wallClock(*parseLocalTime(now));
        const QList<WatchedItem> items = {watched(m_alert, "701", "01/03/2024 12:00:00", reminded)};
        // Takes an alert id and ignores it, so the row's minutes apply to whichever alert is asked
        // for.
        const auto minutesOf = [minutes](qint32) { return minutes; };
        QCOMPARE(dueReminders(items, minutesOf, wallNow).size(), due ? 1 : 0);
        const std::optional<QDateTime> next = nextReminderAt(items, minutesOf, wallNow);
        // A reminder time already past gives the present moment, not a time gone by. At 11:59:30
        // with 10 minutes the time was 11:50:00, so the result is 11:59:30; at 11:00:00 it is
        // 11:50:00.
        if (reminded || wallNow >= wallClock(*parseLocalTime(QStringLiteral("01/03/2024 12:00:00"))))
            QVERIFY(!next);
        else
            QCOMPARE(
                *next,
                std::max(wallNow,
                         wallClock(*parseLocalTime(QStringLiteral("01/03/2024 12:00:00"))).addSecs(-minutes * 60)));
    }

    // At 12:30 the watch that ended at 12:00 goes and the one ending at 13:00 stays.
    void endedWatchesAreForgotten()
    {
        QVERIFY(watchItem(watched(m_alert, "801", "01/03/2024 12:00:00")));
        QVERIFY(watchItem(watched(m_alert, "802", "01/03/2024 13:00:00")));
        forgetEndedWatches(wallClock(*parseLocalTime(QStringLiteral("01/03/2024 12:30:00"))));
        QCOMPARE(watchedItemIds(m_alert), QSet<QString>{"802"});
    }

    // Where the listing type is given, it decides, and a Buy It Now price does not matter. Where
    // it is empty, the lot counts as an auction if it has bids or no Buy It Now price; a Buy It
    // Now price without bids means a fixed price.
    void onlyAuctionsCanBeWatched_data()
    {
        QTest::addColumn<QString>("listingType");
        QTest::addColumn<QString>("buyItNow");
        QTest::addColumn<QString>("bids");
        QTest::addColumn<bool>("watchable");
        QTest::newRow("an auction") << "Chinese"
                                    << ""
                                    << "0" << true;
        QTest::newRow("a fixed-price listing") << "FixedPriceItem"
                                               << "20.00"
                                               << "0" << false;
        QTest::newRow("an auction with Buy It Now") << "Chinese"
                                                    << "30.00"
                                                    << "0" << true;
        QTest::newRow("no listing type, no Buy It Now") << ""
                                                        << ""
                                                        << "0" << true;
        QTest::newRow("no listing type, bids") << ""
                                               << "30.00"
                                               << "2" << true;
        QTest::newRow("no listing type, Buy It Now alone") << ""
                                                           << "20.00"
                                                           << "0" << false;
    }

    void onlyAuctionsCanBeWatched()
    {
        QFETCH(QString, listingType);
        QFETCH(QString, buyItNow);
        QFETCH(QString, bids);
        QFETCH(bool, watchable);
        QCOMPARE(isWatchableAuction(listingType, buyItNow, bids), watchable);
    }
};

// The class with Q_OBJECT stands in a source file, so its generated moc code has to be included
// here, after the class.
QUORVEL_TEST_MAIN(FiltersCheckTest)
#include "tst_filters_check.moc"

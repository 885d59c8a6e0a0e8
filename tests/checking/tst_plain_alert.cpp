// An alert that uses none of the filters sends the request and stores the
// rows the program made before there were filters, byte for byte, also
// when the answer carries the lots' details. The expected texts were taken
// from the program as it was before filters were added.
#include "RecordingSession.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/ResponseProcessing.h"
#include "checking/SearchRequest.h"
#include "storage/SqlQuery.h"

#include <QFile>
#include <QUrlQuery>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Reads an answer from the resources built into the test and decodes it as UTF-8. It returns a
// value, so it cannot use QVERIFY; a missing resource ends the whole run with qFatal.
QString fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return QString::fromUtf8(file.readAll());
}

// The request's address with its random nonce and the signature over it
// written as N and H; the signature is checked on its own.
QString addressWithoutNonce(const CheckRequest& request)
{
    QString address = request.url;
    // The signature is computed again from the request's own values. If the address carries a
    // different one, the replacement finds nothing, the real text stays in the address and the
    // comparison with the expected address fails.
    const QString hash = searchSignature(request.queryValue, request.nonce, request.pageSize);
    address.replace(QStringLiteral("securityHash=") + hash, QStringLiteral("securityHash=H"));
    address.replace(QStringLiteral("securityKey=") + request.nonce, QStringLiteral("securityKey=N"));
    return address;
}

// Every column of every row of the table, in row order.
QStringList dump(const QString& table)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    // The columns are read by name, so the joined text does not depend on their order in the
    // table. A column added to the table must be added here too before it is compared.
    const QStringList columns = {"id",       "parent",       "ebayid",  "startedTime", "localST", "endTime",
                                 "localET",  "auctiontitle", "itemurl", "price",       "buynow",  "sCurren",
                                 "bidcount", "token",        "status",  "pic"};
    QStringList rows;
    // The end is tested before the first read, so an empty table gives an empty list.
    for (; !query.eof(); query.next()) {
        QStringList values;
        for (const QString& column : columns)
            values << query.text(column);
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class PlainAlertTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test and each data row gets a fresh database, which is why the expected texts can
        // count on alert 1 and on row ids starting at 1.
        m_db = std::make_unique<TemplateDatabase>();
        QVERIFY(m_db->isOpen());
        // The host part of the expected addresses comes from this variable, so it must be set
        // before a request is built.
        qputenv("QUORVEL_SERVICE_HOST", "service.example.com");
    }
    // Releases the database before the next init() makes its own; an assignment alone would build
    // the new one while the old one still existed.
    void cleanup() { m_db.reset(); }

    void theRequestIsAsBefore_data()
    {
        QTest::addColumn<int>("searchType");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("expected");
        // With the options on, the category, payment and price parameters appear, and the comma of
        // 5,50 is sent as %2C. Search type 0 gives EndDate and AllItemTypes.
        QTest::newRow("every option, United States")
            << 0 << "United States" << true
            << "http://service.example.com/ebayAPI/tallyhawk/tallyhawk.php?"
               "query=Indob2xlc2FsZSBsb3QiIHBob25lIGNhc2VzIC1saXN0&descriptionSearch=True&siteID=0&maxEntries=100&"
               "paymentMethod=PayPal&priceMin=5%2C50&priceMax=20&itemSort=EndDate&itemType=AllItemTypes&"
               "securityHash=H&securityKey=N&categoryID=9355";
        // Options that are off leave their parameters out altogether, except descriptionSearch,
        // which is sent as False. Search type 1 changes both the sort order and the item type.
        QTest::newRow("Buy It Now, Britain, no options")
            << 1 << "United Kingdom" << false
            << "http://service.example.com/ebayAPI/tallyhawk/tallyhawk.php?"
               "query=Indob2xlc2FsZSBsb3QiIHBob25lIGNhc2VzIC1saXN0&descriptionSearch=False&siteID=3&maxEntries=100&"
               "itemSort=StartDate&itemType=FixedPricedItem&securityHash=H&securityKey=N";
    }

    void theRequestIsAsBefore()
    {
        QFETCH(int, searchType);
        QFETCH(QString, site);
        QFETCH(bool, options);
        QFETCH(QString, expected);
        AlertFields fields;
        fields.keywords = QStringLiteral("phone cases");
        fields.searchType = searchType;
        fields.site = site;
        fields.timeWindow = qint32(3);
        if (options) {
            fields.categoryId = QStringLiteral("9355");
            fields.useCategory = true;
            fields.searchDescriptions = true;
            fields.paypalOnly = true;
            fields.minPrice = QStringLiteral("5,50");
            fields.maxPrice = QStringLiteral("20");
        }
        const qint32 id = insertAlert(fields);
        // The keywords are handed over directly; the other settings are found through the alert's
        // id, so the alert must be stored first.
        const CheckRequest request = buildSearchRequest(id, fields.keywords);
        // The nonce differs from run to run, so the signature cannot be a literal and is checked
        // against a fresh computation before it is masked.
        QVERIFY(request.url.contains(QStringLiteral("securityHash=")
                                     + searchSignature(request.queryValue, request.nonce, request.pageSize)));
        QCOMPARE(addressWithoutNonce(request), expected);
    }

    void theStoredRowsAreAsBefore()
    {
        AlertFields fields;
        fields.name = QStringLiteral("Lots");
        fields.keywords = QStringLiteral("phone");
        fields.timeWindow = qint32(6);
        fields.playSound = true;
        const qint32 id = insertAlert(fields);
        CheckRequest request = buildSearchRequest(id, QStringLiteral("phone"));
        RecordingSession session;
        AuctionItem item;
        item.alertId = id;
        item.runToken = QStringLiteral("RUNTOKEN0001");
        QVERIFY(processResponse(fixture(QStringLiteral("items_with_details.xml")), QStringLiteral("Lots"), request,
                                item, session)
                    .isEmpty());
        // Token and status stand next to each other in the dump, so one piece covers both and can
        // be exchanged in one go below. The picture column follows it and is empty for the second
        // and third lot.
        const QString first = QStringLiteral("RUNTOKEN0001|new|");
        // Local times keep the distances of the service's times. 18:49:10 on 31 January
        // corresponds to 12:04:00 on 15 June, so the second lot's start at 10:00:00, which is
        // 8:49:10 earlier, becomes 03:14:50.
        const QStringList inserted{
            "1|1|201|2009-01-30T18:49:10.000Z|14/06/2020 12:04:00|2009-02-01T18:49:10.000Z|"
            "16/06/2020 12:04:00|Wholesale Lot 25 Phone Cases & more|http://items.example.com/201|"
            "12.50||USD|3|"
                + first + "pics.example.com/201.jpg",
            "2|1|202|2009-01-31T10:00:00.000Z|15/06/2020 03:14:50|2009-02-03T10:00:00.000Z|"
            "18/06/2020 03:14:50|WHOLESALE LOT OF 100 USB CABLES|http://items.example.com/202|"
            "45.00|45.00|USD|0|"
                + first,
            "3|1|203|2009-01-31T12:00:00.000Z|15/06/2020 05:14:50|2009-02-05T12:00:00.000Z|"
            "20/06/2020 05:14:50|WHOLESALE LOT 25 PHONE CASES & MORE|http://items.example.com/203|"
            "9.99||USD|0|"
                + first};
        QCOMPARE(dump(QStringLiteral("auctions")), inserted);
        // The check after it refreshes them as "seen", and tells nothing.
        item.runToken = QStringLiteral("RUNTOKEN0002");
        // Ten minutes pass between the checks, yet localST and localET must still read as first
        // stored.
        session.clock = session.clock.addSecs(600);
        QVERIFY(processResponse(fixture(QStringLiteral("items_with_details.xml")), QStringLiteral("Lots"), request,
                                item, session)
                    .isEmpty());
        QStringList refreshed = inserted;
        for (QString& row : refreshed)
            row.replace(first, QStringLiteral("RUNTOKEN0002|seen|"));
        QCOMPARE(dump(QStringLiteral("auctions")), refreshed);
        const QString notice = QStringLiteral(
            "notice:<FONT color=\"clRed\" size=\"3\" face=\"Impact\">Quorvel</FONT><B><FONT color=\"clRed\" size=\"3\" "
            "face=\"ARIAL\"><I>Alert</I></FONT></B><br><b><FONT color=\"clBlack\">New Items: Lots</font></b><br>3 new "
            "auction(s) found.<br><ahref=\"1\">Click here to view the results</a>");
        const QStringList statuses = {"status:Processing data...", "status:Optimizing database...",
                                      "status:Checking for new auctions..."};
        const QStringList told = {QStringLiteral("sound"), notice};
        // One session records both checks. The sound comes before the notice, and the second check
        // adds its three statuses alone.
        QCOMPARE(session.calls, statuses + told + statuses);
    }

private:
    std::unique_ptr<TemplateDatabase> m_db;
};

QUORVEL_TEST_MAIN(PlainAlertTest)
#include "tst_plain_alert.moc"

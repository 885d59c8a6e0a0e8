#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/Misspellings.h"
#include "checking/SearchRequest.h"
#include "net/Endpoints.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

// Lets AlertFields serve as the type of a test data column. The macro has to stand outside any
// namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(quorvel::test::AlertFields)

namespace {

// The address's keys in order, values percent-decoded.
QList<QPair<QString, QString>> keysOf(const QString& url)
{
    QList<QPair<QString, QString>> keys;
    // Splits at "&" before decoding, so an "&" that belongs to a value, sent as %26, stays inside
    // it. Decoding first would cut such a value in two.
    for (const QString& pair : url.mid(url.indexOf(QLatin1Char('?')) + 1).split(QLatin1Char('&'))) {
        // The first "=" ends the key; later ones stay in the value. Decoding leaves a "+" as it is
        // and does not turn it into a blank.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        keys << qMakePair(pair.left(eq), QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1()));
    }
    return keys;
}

// Lowercase hex, 40 characters. Calls Qt directly so that the expected signature does not come
// from the routine under test.
QString sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString decodedQuery(const CheckRequest& request)
{
    return QString::fromUtf8(QByteArray::fromBase64(request.queryValue.toLatin1()));
}

// The decoded query for the keyword "cat": the alert's keywords are placed between a fixed
// beginning and a fixed end.
const QString kWrapped = QStringLiteral("\"wholesale lot\" cat -list");

} // namespace

class TestSearchRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.isOpen()); }

    void address_data();
    void address();
    void keywords_data();
    void keywords();
    void missingAlertReadsAsEmpty();
    void timeWindow_data();
    void timeWindow();
    void siteId_data();
    void siteId();
    void sha1Hex();

private:
    // One database for the whole class. The alerts of all rows pile up in it without disturbing
    // each other, because a test reads back just the id it was given by InsertAlert.
    TemplateDatabase m_db;
};

void TestSearchRequest::address_data()
{
    QTest::addColumn<AlertFields>("alert");
    // Keys after "query", in order (";" between them); the signature keys
    // are checked apart.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<qint64>("window");
    QTest::addColumn<bool>("buyItNow");

    const QString auctions = QStringLiteral("itemSort=EndDate;itemType=AllItemTypes");
    const QString sig = QStringLiteral("securityHash;securityKey");
    const auto keys = [&](const QString& middle, const QString& tail = {}) {
        QString all = middle + QLatin1Char(';') + auctions + QLatin1Char(';') + sig;
        if (!tail.isEmpty())
            all += QLatin1Char(';') + tail;
        return all.split(QLatin1Char(';'));
    };

    AlertFields us;
    us.categoryId = QStringLiteral("1234");
    us.useCategory = true;
    QTest::newRow("United States with a category used")
        << us << keys("descriptionSearch=False;siteID=0;maxEntries=100", "categoryID=1234") << qint64(300) << false;

    AlertFields unused = us;
    unused.useCategory = false;
    QTest::newRow("category not used") << unused << keys("descriptionSearch=False;siteID=0;maxEntries=100")
                                       << qint64(300) << false;

    AlertFields canada = us;
    canada.site = QStringLiteral("Canada");
    QTest::newRow("Canada never sends a category")
        << canada << keys("descriptionSearch=False;siteID=2;maxEntries=100") << qint64(300) << false;

    AlertFields empty = us;
    empty.site.clear();
    QTest::newRow("empty country is site 0 and may send a category")
        << empty << keys("descriptionSearch=False;siteID=0;maxEntries=100", "categoryID=1234") << qint64(300) << false;

    AlertFields unknown = us;
    unknown.site = QStringLiteral("Atlantis");
    QTest::newRow("unknown country: empty site, no category")
        << unknown << keys("descriptionSearch=False;siteID=;maxEntries=100") << qint64(300) << false;

    AlertFields lower = us;
    lower.site = QStringLiteral("canada");
    QTest::newRow("country compared with its letter case")
        << lower << keys("descriptionSearch=False;siteID=;maxEntries=100") << qint64(300) << false;

    AlertFields noCategory = us;
    noCategory.categoryId = QStringLiteral("-1");
    QTest::newRow("category -1 is none") << noCategory << keys("descriptionSearch=False;siteID=0;maxEntries=100")
                                         << qint64(300) << false;

    AlertFields bin;
    bin.searchType = 1;
    bin.timeWindow = qint32(3);
    QTest::newRow("Buy It Now")
        << bin << QStringList{"descriptionSearch=False",  "siteID=0",     "maxEntries=100", "itemSort=StartDate",
                              "itemType=FixedPricedItem", "securityHash", "securityKey"}
        << qint64(3600) << true;

    AlertFields other;
    other.searchType = 2;
    other.timeWindow = qint32(6);
    QTest::newRow("listing type 2 is all auctions")
        << other << keys("descriptionSearch=False;siteID=0;maxEntries=100") << qint64(25056000) << false;

    AlertFields options;
    options.searchDescriptions = true;
    options.paypalOnly = true;
    options.minPrice = QStringLiteral("5,50");
    options.timeWindow = QString();
    options.site = QStringLiteral("United Kingdom");
    QTest::newRow("description, PayPal and a minimum price only")
        << options << keys("descriptionSearch=True;siteID=3;maxEntries=100;paymentMethod=PayPal;priceMin=5,50")
        << qint64(25056000) << false;

    AlertFields prices;
    prices.minPrice = QStringLiteral("1&x=2");
    prices.maxPrice = QStringLiteral("9 +/");
    prices.timeWindow = qint32(5);
    QTest::newRow("price texts stay inside their own values")
        << prices << keys("descriptionSearch=False;siteID=0;maxEntries=100;priceMin=1&x=2;priceMax=9 +/")
        << qint64(86400) << false;
}

void TestSearchRequest::address()
{
    QFETCH(AlertFields, alert);
    QFETCH(QStringList, keys);
    QFETCH(qint64, window);
    QFETCH(bool, buyItNow);
    const qint32 id = insertAlert(alert);
    QVERIFY(id > 0);

    const CheckRequest request = buildSearchRequest(id, QStringLiteral("cat"));

    const QString start = QStringLiteral("http://") + endpoints::serviceHost()
                          + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?query=");
    QVERIFY2(request.url.startsWith(start), qPrintable(request.url));
    // Values are percent-encoded: no blank, "+" or "/" stands in the query.
    QVERIFY(!request.url.mid(start.size()).contains(QRegularExpression(QStringLiteral("[ +/]"))));
    const auto sent = keysOf(request.url);
    QCOMPARE(sent.size(), keys.size() + 1);
    QCOMPARE(sent.first().first, QStringLiteral("query"));
    QCOMPARE(sent.first().second, request.queryValue);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString got = sent[i + 1].first
                            + (keys[i].contains(QLatin1Char('=')) ? QLatin1Char('=') + sent[i + 1].second : QString());
        QCOMPARE(got, keys[i]);
    }

    // The signature from its definition, over the unencoded values.
    const QString nonce = sent[keys.indexOf(QStringLiteral("securityKey")) + 1].second;
    bool ok = false;
    QVERIFY(nonce.toUInt(&ok) < 2999000 && ok);
    QCOMPARE(nonce, request.nonce);
    const QString inner = sha1((request.queryValue + nonce + QStringLiteral("100")).toUtf8());
    QCOMPARE(sent[keys.indexOf(QStringLiteral("securityHash")) + 1].second, sha1((nonce + inner).toUtf8()));

    QCOMPARE(decodedQuery(request), kWrapped);
    QCOMPARE(request.timeWindow, window);
    QCOMPARE(request.buyItNow, buyItNow);
    QCOMPARE(request.pageSize, 100);
    QVERIFY(!request.refused);
}

void TestSearchRequest::keywords_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("misspellings");
    QTest::addColumn<bool>("categorySent");
    QTest::addColumn<QString>("expected"); // the decoded query value; empty when refused

    QTest::newRow("blanks around one word dropped") << "  cat \t" << false << false << kWrapped;
    QTest::newRow("blanks between words kept") << "red  cat" << false << false << "\"wholesale lot\" red  cat -list";
    QTest::newRow("automatic check keeps %20") << "red%20cat" << false << false << "\"wholesale lot\" red%20cat -list";
    QTest::newRow("misspellings of the whole text") << "cat" << true << false << misspellingQuery(kWrapped);
    QTest::newRow("no keywords with a category") << "" << false << true << "\"wholesale lot\"  -list";
    QTest::newRow("no keywords, no category: refused") << "" << false << false << "";
    QTest::newRow("blank keywords, no category: refused") << " \t " << false << false << "";
}

void TestSearchRequest::keywords()
{
    QFETCH(QString, keywords);
    QFETCH(bool, misspellings);
    QFETCH(bool, categorySent);
    QFETCH(QString, expected);
    AlertFields alert;
    alert.includeMisspellings = misspellings;
    alert.useCategory = categorySent;
    alert.categoryId = QStringLiteral("777");

    const CheckRequest request = buildSearchRequest(insertAlert(alert), keywords);

    QCOMPARE(request.refused, expected.isEmpty());
    QCOMPARE(request.category, categorySent ? QStringLiteral("777") : QString());
    if (!request.refused) {
        QCOMPARE(decodedQuery(request), expected);
        QVERIFY(!request.url.contains(QLatin1Char('+')));
        QVERIFY(request.url.contains(QStringLiteral("query=")
                                     + QString::fromLatin1(QUrl::toPercentEncoding(request.queryValue))
                                     + QLatin1Char('&')));
    }
}

void TestSearchRequest::missingAlertReadsAsEmpty()
{
    const CheckRequest request = buildSearchRequest(987654, QStringLiteral("cat"));
    const auto sent = keysOf(request.url);
    QCOMPARE(sent.at(1), qMakePair(QStringLiteral("descriptionSearch"), QStringLiteral("False")));
    QCOMPARE(sent.at(2), qMakePair(QStringLiteral("siteID"), QStringLiteral("0")));
    QCOMPARE(sent.at(4), qMakePair(QStringLiteral("itemSort"), QStringLiteral("EndDate")));
    QCOMPARE(request.timeWindow, qint64(25056000));
    QVERIFY(!request.buyItNow);
    QVERIFY(!request.audio);
    QCOMPARE(decodedQuery(request), kWrapped);
}

void TestSearchRequest::timeWindow_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("seconds");
    // The position is the stored code, so code 0 is 300 seconds and code 5 is 86400. The loop's
    // upper limit must follow the length of this list.
    const qint64 seconds[] = {300, 600, 1800, 3600, 43200, 86400, 25056000};
    for (int code = 0; code <= 6; ++code)
        QTest::addRow("code %d", code) << QString::number(code) << seconds[code];
    QTest::newRow("beyond the list") << "7" << qint64(25056000);
    QTest::newRow("negative") << "-1" << qint64(25056000);
    // Empty is not the same as code 0: it gives the widest window, not 300 seconds.
    QTest::newRow("empty") << "" << qint64(25056000);
}

void TestSearchRequest::timeWindow()
{
    QFETCH(QString, stored);
    QFETCH(qint64, seconds);
    QCOMPARE(timeWindowSeconds(stored), seconds);
}

void TestSearchRequest::siteId_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("site");
    const char* table[][2] = {
        {"Australia", "15"},     {"Belgium", "123"},     {"Canada", "2"},  {"eBay Motors", "100"}, {"France", "71"},
        {"Hong Kong", "201"},    {"India", "203"},       {"Italy", "101"}, {"Singapore", "216"},   {"Spain", "186"},
        {"United Kingdom", "3"}, {"United States", "0"}, {"", ""},         {"Canada ", ""},        {"ebay motors", ""}};
    for (const auto& row : table)
        QTest::addRow("%s", row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TestSearchRequest::siteId()
{
    QFETCH(QString, country);
    QFETCH(QString, site);
    QCOMPARE(siteIdOf(country), site);
}

void TestSearchRequest::sha1Hex()
{
    QCOMPARE(quorvel::sha1Hex(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    QCOMPARE(quorvel::sha1Hex(QString()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

QUORVEL_TEST_MAIN(TestSearchRequest)
#include "tst_searchrequest.moc"

// The bridge against a hostile marketplace. An answer that never ends:
// each call stops reading at its cap as the bytes arrive, whatever the
// status, and fails with a reason; the bytes are counted where the process
// reads them from its sockets, up to the moment the call ends. Numbers past
// every sane limit: the answer the program gets stays readable.
#include "BrowseMarketplace.h"
#include "BrowseStandIn.h"
#include "EndlessHttpServer.h"
#include "SearchAnswer.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QDomDocument>
#include <QFile>
#include <QTest>
#include <optional>

using namespace quorvel::service;
using namespace quorvel::service::test;
using quorvel::test::EndlessHttpServer;

namespace {

const QString kClientId = QStringLiteral("Quorvel-Alert-PRD-a1b2c3d4e5");
const QString kClientSecret = QStringLiteral("PRD-0123456789abcdef-secret");
constexpr qint64 kCap = 1LL << 20;
// The token answer's own cap in the bridge.
constexpr qint64 kTokenCap = 64 * 1024;
// Qt's network thread reads from its socket whatever has arrived, ahead of
// the reply's own bound, until the bridge's stop reaches it: megabytes on a
// loaded machine. A call that never stopped would read the server's limit.
constexpr qint64 kReadAhead = 16LL << 20;
// Far beyond every cap here: a call that does not stop in time reaches it.
constexpr qint64 kServerLimit = 512LL << 20;
constexpr int kCallTimeoutMs = 120000;

// Bytes this process has read through system calls so far, its sockets'
// among them. What the server counts as sent cannot serve: the kernel takes
// up to its receive buffer's limit (tens of MB) on the reader's behalf.
qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.read(4096).split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

class BrowseHostileTest : public QObject
{
    Q_OBJECT

private slots:
    void hugeNumbersLeaveTheAnswerReadable_data()
    {
        QTest::addColumn<QByteArray>("total");
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<QByteArray>("bids");
        QTest::newRow("past 64 bits") << QByteArray("1e300") << QByteArray("1e308") << QByteArray("1e300");
        QTest::newRow("near the top of 64 bits")
            << QByteArray("9.2e18") << QByteArray("\"9.2e18\"") << QByteArray("9223372036854775807");
        QTest::newRow("near the top of int")
            << QByteArray("2147483647") << QByteArray("2147483647.99") << QByteArray("2147483647");
    }

    void hugeNumbersLeaveTheAnswerReadable()
    {
        QFETCH(QByteArray, total);
        QFETCH(QByteArray, price);
        QFETCH(QByteArray, bids);
        BrowseStandIn standIn;
        standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        standIn.searchReply = [&](const BrowseStandIn::Asked&) {
            return StandInReply{200,
                                R"({"total":)" + total
                                    + R"(,"itemSummaries":[{"legacyItemId":"5","title":"phone",)"
                                      R"("price":{"value":)"
                                    + price + R"(},"currentBidPrice":{"value":)" + price + R"(},"bidCount":)" + bids
                                    + R"(,"buyingOptions":["AUCTION","FIXED_PRICE"],)"
                                      R"("itemCreationDate":"9999-12-30T00:00:00.000Z"}]})",
                                0};
        };
        QVERIFY(standIn.start() > 0);
        BrowseClient::Settings client;
        client.apiBase = client.authBase = QUrl(standIn.base());
        client.credentials = {kClientId, kClientSecret};
        BrowseMarketplace market(client, {}, [] { return fixedNow(); });
        SearchCriteria criteria;
        criteria.keywordText = QStringLiteral("phone");
        criteria.keywords = KeywordQuery::parse(criteria.keywordText);
        std::optional<SearchResult> result;
        market.startSearch(criteria, fixedNow(), [&](const SearchResult& searched) { result = searched; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kCallTimeoutMs);
        QVERIFY(!result->error);
        QCOMPARE(result->outcome.items.size(), qsizetype(1));

        QDomDocument document;
        QVERIFY(document.setContent(
            writeSearchAnswer(result->outcome, criteria, fixedNow(), QStringLiteral("http://127.0.0.1:1"), {})));
        const QDomElement root = document.documentElement();
        const qint64 items = root.firstChildElement(QStringLiteral("TotalItems")).text().toLongLong();
        const qint64 pages = root.firstChildElement(QStringLiteral("TotalPages")).text().toLongLong();
        QVERIFY(items >= 1 && items <= kMaxBrowseTotal * BrowseMarketplace::Settings().callsPerSearch);
        QCOMPARE(pages, (items + criteria.maxEntries - 1) / criteria.maxEntries);
        // The program's columns: prices 50 characters, bid counts 12; times
        // of the fixed form with four-digit years.
        const QDomElement item = document.elementsByTagName(QStringLiteral("Item")).at(0).toElement();
        for (const char* name : {"ConvertedCurrentPrice", "ConvertedBuyItNowPrice"})
            QVERIFY(item.firstChildElement(QLatin1String(name)).text().size() <= 50);
        QVERIFY(item.firstChildElement(QStringLiteral("BidCount")).text().size() <= 12);
        for (const char* name : {"StartTime", "EndTime"})
            QCOMPARE(item.firstChildElement(QLatin1String(name)).text().size(), 24);
    }

    void endlessAnswersStopAtTheirCap_data()
    {
        QTest::addColumn<bool>("endlessToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("cap");

        for (const int status : {200, 503}) {
            QTest::addRow("search, %d", status) << false << status << qint64(-1) << kCap;
            QTest::addRow("search, %d announcing a longer body", status)
                << false << status << kServerLimit << qint64(0);
            QTest::addRow("token, %d", status) << true << status << qint64(-1) << kTokenCap;
        }
    }

    void endlessAnswersStopAtTheirCap()
    {
        QFETCH(bool, endlessToken);
        QFETCH(int, status);
        QFETCH(qint64, announced);
        QFETCH(qint64, cap);
        BrowseStandIn standIn;
        standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        QVERIFY(standIn.start() > 0);
        EndlessHttpServer endless({status, announced, kServerLimit});

        BrowseClient::Settings settings;
        settings.apiBase = QUrl(endlessToken ? standIn.base() : endless.base());
        settings.authBase = QUrl(endlessToken ? endless.base() : standIn.base());
        settings.credentials = {kClientId, kClientSecret};
        settings.timeoutMs = kCallTimeoutMs;
        BrowseClient client(settings, [] { return fixedNow(); });
        const qint64 readBefore = bytesReadByThisProcess();
        QVERIFY2(readBefore >= 0, "no read count in /proc/self/io");
        std::optional<CallResult> result;
        qint64 readUntilTheEnd = -1;
        client.get(QStringLiteral("search"), QStringLiteral("/buy/browse/v1/item_summary/search?q=phone"), {}, kCap,
                   [&](const CallResult& answer) {
                       readUntilTheEnd = bytesReadByThisProcess() - readBefore;
                       result = answer;
                   });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kCallTimeoutMs);
        QTRY_COMPARE(endless.openConnections(), 0);

        QVERIFY2(result->failure.contains(QStringLiteral("larger than")), qPrintable(result->failure));
        QCOMPARE(result->status, 0);
        QVERIFY(result->body.isEmpty());
        QCOMPARE(endless.requests(), 1);
        const qint64 bound = cap + kReadAhead;
        QVERIFY2(readUntilTheEnd <= bound,
                 qPrintable(QStringLiteral("%1 bytes read, at most %2 expected").arg(readUntilTheEnd).arg(bound)));
    }
};

QUORVEL_TEST_MAIN(BrowseHostileTest)
#include "tst_service_browse_hostile.moc"

// The bridge's calls to the marketplace while the marketplace refuses them
// and after it stops: searches arrive steadily from many alerts, the local
// stand-in of the marketplace answers every search with 429 (with and
// without Retry-After), or its token endpoint answers 500, for two minutes,
// then answers normally for two. The benchmark reports the calls a minute
// in each of those minutes. Time is compressed: the bridge's clock runs ten
// times as fast as the real one, and the searches arrive at their simulated
// rate.
#include "BenchFigures.h"
#include "BrowseMarketplace.h"
#include "BrowseStandIn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace quorvel;
using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Four simulated minutes take 24 real seconds, so the three runs need a little over a minute.
constexpr int kCompression = 10;
// Searches a simulated second, spread over this many distinct searches.
constexpr int kSearchesPerSecond = 5;
// At 5 searches a second the same search comes round again every 40 simulated seconds.
constexpr int kDistinctSearches = 200;
constexpr int kFaultMinutes = 2;
constexpr int kRecoveredMinutes = 2;
constexpr qint64 kMinuteMs = 60 * 1000;

const QString kClientId = QStringLiteral("Bench-PRD-0123456789");
const QString kClientSecret = QStringLiteral("PRD-bench-secret");

enum class Fault { RateLimitedWithRetryAfter, RateLimitedWithoutRetryAfter, TokenEndpointFailing };

// The calls within one simulated minute, not running totals.
struct Minute
{
    qsizetype searchCalls = 0;
    qsizetype tokenCalls = 0;
};

// A result page with one item whose title repeats the words searched for: search 7 gives item
// v1|100007|0, "wholesale lot item7".
QByteArray pageFor(int search)
{
    return QStringLiteral(R"({"total":1,"itemSummaries":[{"itemId":"v1|%1|0","title":"wholesale lot item%2",)"
                          R"("price":{"value":"10.00","currency":"USD"},"buyingOptions":["FIXED_PRICE"],)"
                          R"("itemCreationDate":"2024-02-20T10:00:00.000Z"}]})")
        .arg(100000 + search)
        .arg(search)
        .toUtf8();
}

// One run: the fault for kFaultMinutes, then none; the calls of each
// simulated minute.
QList<Minute> run(Fault fault)
{
    BrowseStandIn standIn;
    // Basic authentication is the base64 of "id:secret"; it must be built from the same pair that
    // the client is given below.
    standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
    standIn.searchReply = [](const BrowseStandIn::Asked& asked) {
        // Takes the search number back out of the query: "wholesale lot item7" gives 7.
        const QString q = asked.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        return StandInReply{200, pageFor(q.section(QStringLiteral("item"), 1).toInt()), 0};
    };
    bool faulty = true;
    // For the rate limits, "30" means 429 with that Retry-After, an empty value 429 without the
    // header, and no value normal answers. For the token fault only the flag changes, which the
    // callback below reads at each request.
    const auto setFault = [&](bool on) {
        faulty = on;
        if (fault == Fault::RateLimitedWithRetryAfter)
            standIn.rateLimitedWithRetryAfter = on ? std::optional<QByteArray>("30") : std::nullopt;
        else if (fault == Fault::RateLimitedWithoutRetryAfter)
            standIn.rateLimitedWithRetryAfter = on ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    };
    standIn.tokenFailure = [&](const BrowseStandIn::Asked&) -> std::optional<StandInReply> {
        if (fault == Fault::TokenEndpointFailing && faulty)
            return StandInReply{500, R"({"error":"server_error","error_description":"internal error"})", 0};
        return std::nullopt;
    };
    if (standIn.start() == 0)
        qFatal("the stand-in did not start");
    setFault(true);

    QElapsedTimer elapsed;
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    // The simulated clock: 3 real seconds after the start it has moved on by 30. The client and
    // the searches both read it, so the client's waits shrink along with the search rate.
    const auto now = [&] { return startMs + elapsed.elapsed() * kCompression; };
    BrowseClient::Settings client;
    client.apiBase = client.authBase = QUrl(standIn.base());
    client.credentials = {kClientId, kClientSecret};
    // Far above the 1200 searches of a run, so that the daily allowance does not hold back calls
    // and blur the effect of the fault.
    client.dailyCalls = 1000 * 1000 * 1000;
    BrowseMarketplace market(client, {}, now);
    elapsed.start();

    QList<Minute> minutes;
    qsizetype searchesBefore = 0;
    qsizetype tokensBefore = 0;
    qint64 issued = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 simulatedMs = now() - startMs;
        // Search n is due once n * 200 simulated ms have passed. A tick covers about 50 of them,
        // and a late tick issues whatever has become due, so the rate holds even when the event
        // loop lags.
        while (issued * 1000 / kSearchesPerSecond < simulatedMs) {
            const int search = int(issued++ % kDistinctSearches);
            SearchCriteria criteria;
            criteria.keywordText = QStringLiteral("wholesale lot item%1").arg(search);
            criteria.keywords = KeywordQuery::parse(criteria.keywordText);
            market.startSearch(criteria, now(), [](const SearchResult&) {});
        }
        // With two minutes recorded, the third closes at 180000 ms.
        if (simulatedMs >= (minutes.size() + 1) * kMinuteMs) {
            const qsizetype searches = standIn.searches().size();
            const qsizetype tokens = standIn.tokenRequests().size();
            minutes.append({searches - searchesBefore, tokens - tokensBefore});
            searchesBefore = searches;
            tokensBefore = tokens;
            // Lifts the fault as soon as the last faulty minute is recorded, so the next minute
            // counts from the recovery.
            if (minutes.size() == kFaultMinutes)
                setFault(false);
            if (minutes.size() == kFaultMinutes + kRecoveredMinutes)
                loop.quit();
        }
    });
    tick.start();
    loop.exec();
    return minutes;
}

void report(const char* fault, const QList<Minute>& minutes, bool tokens)
{
    for (qsizetype i = 0; i < minutes.size(); ++i) {
        const bool during = i < kFaultMinutes;
        // Minutes after the fault are numbered from 1 again: index 2 becomes "after minute 1".
        const QByteArray name = QStringLiteral("%1, %2 minute %3: %4 calls")
                                    .arg(QLatin1String(fault),
                                         during ? QStringLiteral("fault") : QStringLiteral("after"))
                                    .arg(during ? i + 1 : i + 1 - kFaultMinutes)
                                    .arg(tokens ? QStringLiteral("token") : QStringLiteral("search"))
                                    .toUtf8();
        bench::printFigure(name.constData(), double(tokens ? minutes.at(i).tokenCalls : minutes.at(i).searchCalls),
                           "/min");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    std::printf("%d searches a simulated second over %d distinct searches, clock %dx\n", kSearchesPerSecond,
                kDistinctSearches, kCompression);
    const QList<Minute> retryAfter = run(Fault::RateLimitedWithRetryAfter);
    report("429 with Retry-After 30", retryAfter, false);
    const QList<Minute> plain429 = run(Fault::RateLimitedWithoutRetryAfter);
    report("429 without Retry-After", plain429, false);
    const QList<Minute> token = run(Fault::TokenEndpointFailing);
    // One run gives both reports: the calls to the failing token endpoint, and the searches that
    // got through meanwhile.
    report("token endpoint 500", token, true);
    report("token endpoint 500", token, false);
    return 0;
}

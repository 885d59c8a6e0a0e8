// Many installs against 1, 2, 4 and 8 service instances in bridge mode, each
// alone and sharing their state in Redis, in front of a local stand-in of
// the marketplace that answers after a realistic delay. The installs' alerts
// are checked at their own intervals, compressed in time; the benchmark
// reports the marketplace calls a simulated day would cost, the answer times
// of the searches answered while no call for them was under way, and the
// memory of each instance.
#include "BenchFigures.h"
#include "BrowseCredentials.h"
#include "BrowseStandIn.h"
#include "NetworkPool.h"
#include "ServiceProcesses.h"
#include "ServiceTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

using namespace quorvel;
using namespace quorvel::service::test;

namespace {

constexpr int kInstalls = 2000;
constexpr int kAlertsPerInstall = 10;
constexpr int kDistinctSearches = 300;
// Every alert is checked every 5 to 60 minutes.
constexpr double kShortestIntervalMin = 5;
constexpr double kLongestIntervalMin = 60;
// Simulated time runs this many times as fast as the real one, for the
// installs and for the instances' clocks alike.
constexpr int kCompression = 10;
// Real seconds: the first fill the instances' answers, the rest are measured.
constexpr int kWarmUpSeconds = 4;
constexpr int kMeasuredSeconds = 11;
// A Browse search's own time.
constexpr int kMarketplaceDelayMs = 150;
// Requests under way at once. Every install has a connection of its own, so
// no request waits in the benchmark behind another install's: connections
// are added as requests need them, up to this bound far above what a run
// needs (each run prints its peak).
constexpr int kClientRequestsAtOnce = 1200;

const QString kClientId = QStringLiteral("Bench-PRD-0123456789");
const QString kClientSecret = QStringLiteral("PRD-bench-secret");

struct Check
{
    qint64 atMs; // real ms from the start
    int search;
};

// Every check of every alert in the run, in time order.
std::vector<Check> schedule()
{
    QRandomGenerator random(20090131);
    std::vector<Check> checks;
    const double runMs = (kWarmUpSeconds + kMeasuredSeconds) * 1000.0;
    for (int alert = 0; alert < kInstalls * kAlertsPerInstall; ++alert) {
        const double intervalMs = (kShortestIntervalMin
                                   + random.generateDouble() * (kLongestIntervalMin - kShortestIntervalMin))
                                  * 60000.0 / kCompression;
        const int search = int(random.bounded(kDistinctSearches));
        for (double at = random.generateDouble() * intervalMs; at < runMs; at += intervalMs)
            checks.push_back({qint64(at), search});
    }
    std::sort(checks.begin(), checks.end(), [](const Check& a, const Check& b) { return a.atMs < b.atMs; });
    return checks;
}

// One marketplace call, in real ms from the start; -1: still under way.
struct Call
{
    qint64 startMs;
    qint64 endMs = -1;
};

QString queryOf(const BrowseStandIn::Asked& asked)
{
    return asked.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

QString keywords(int search)
{
    return QStringLiteral("wholesale lot %1").arg(search);
}

QByteArray searchAnswer(const QString& q)
{
    QStringList items;
    const qint64 base = 130000000000LL + qint64(qHash(q) % 100000) * 100;
    for (int i = 0; i < 10; ++i)
        items << QStringLiteral(
                     R"({"itemId":"v1|%1|0","title":"%2 item %3","price":{"value":"10.00","currency":"USD"},)"
                     R"("buyingOptions":["FIXED_PRICE"],"itemCreationDate":"2024-02-20T10:00:00.000Z",)"
                     R"("itemWebUrl":"https://www.ebay.com/itm/%1"})")
                     .arg(base + i)
                     .arg(q)
                     .arg(i);
    return QStringLiteral(R"({"total":10,"itemSummaries":[%1]})").arg(items.join(',')).toUtf8();
}

double memoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct Outcome
{
    double callsPerDay = 0;
    double p50 = 0;
    double p99 = 0;
    double memoryMiB = 0;
    int unanswered = 0;
};

// Nothing when the processes could not be started (the reason is printed).
std::optional<Outcome> runScenario(int instances, bool shared, const std::vector<Check>& checks)
{
    Outcome outcome;
    BrowseStandIn standIn;
    standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
    QElapsedTimer clock;
    // When the marketplace was asked for each search and when it answered,
    // in real ms; the stand-in answers a search's calls in the order asked.
    std::map<QString, std::vector<Call>> calls;
    standIn.searchReply = [&](const BrowseStandIn::Asked& asked) {
        const QString q = queryOf(asked);
        calls[q].push_back({clock.elapsed()});
        return StandInReply{200, searchAnswer(q), kMarketplaceDelayMs};
    };
    standIn.replied = [&](const BrowseStandIn::Asked& asked) {
        std::vector<Call>& ofQuery = calls[queryOf(asked)];
        const auto open = std::find_if(ofQuery.begin(), ofQuery.end(), [](const Call& c) { return c.endMs < 0; });
        if (open != ofQuery.end())
            open->endMs = clock.elapsed();
    };
    if (standIn.start() == 0) {
        std::fprintf(stderr, "the stand-in cannot listen\n");
        return std::nullopt;
    }
    RedisServerProcess redis;
    QString error;
    if (shared && !redis.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return std::nullopt;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(service::kClientIdVariable, kClientId);
    environment.insert(service::kClientSecretVariable, kClientSecret);
    QTemporaryDir cache;
    std::vector<std::unique_ptr<ServiceProcess>> services;
    for (int i = 0; i < instances; ++i) {
        QStringList arguments{QStringLiteral("--marketplace"),
                              QStringLiteral("browse"),
                              QStringLiteral("--browse-api"),
                              standIn.base(),
                              QStringLiteral("--browse-auth"),
                              standIn.base(),
                              QStringLiteral("--browse-daily-calls"),
                              QStringLiteral("1000000"),
                              QStringLiteral("--speed"),
                              QString::number(kCompression),
                              QStringLiteral("--browse-cache"),
                              cache.path(),
                              QStringLiteral("--browse-calls-per-address"),
                              QStringLiteral("0")};
        if (shared)
            arguments << QStringLiteral("--shared-state") << redis.address();
        services.push_back(std::make_unique<ServiceProcess>());
        if (!services.back()->start(arguments, environment, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return std::nullopt;
        }
    }

    service::NetworkPool clients(kClientRequestsAtOnce);
    struct Asked
    {
        QString q;
        qint64 sentMs;
        qint64 answeredMs = -1;
    };
    std::vector<Asked> asked;
    asked.reserve(checks.size());
    QEventLoop loop;
    std::map<QByteArray, int> failures;
    int outstanding = 0;
    int mostOutstanding = 0;
    size_t next = 0;
    QTimer pump;
    clock.start();
    QObject::connect(&pump, &QTimer::timeout, [&] {
        for (; next < checks.size() && checks[next].atMs <= clock.elapsed(); ++next) {
            const Check& check = checks[next];
            const QString q = keywords(check.search);
            const int instance = int(next % size_t(instances));
            const QString url = services[size_t(instance)]->base() + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
                                + QString::fromLatin1(encodeKeys(signedKeys(q)));
            asked.push_back({q, clock.elapsed()});
            const size_t index = asked.size() - 1;
            mostOutstanding = std::max(mostOutstanding, ++outstanding);
            QNetworkReply* reply = clients.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, index] {
                reply->deleteLater();
                const QByteArray body = reply->readAll();
                if (body.contains("<Ack>Success</Ack>")) {
                    asked[index].answeredMs = clock.elapsed();
                } else {
                    // What went wrong, once for each kind.
                    const qsizetype from = body.indexOf("<LongMessage>");
                    const QByteArray why = from < 0 ? reply->errorString().toUtf8()
                                                    : body.mid(from + 13, body.indexOf('<', from + 13) - from - 13);
                    if (++failures[why] == 1)
                        std::printf("unanswered: %s\n", why.constData());
                }
                if (--outstanding == 0 && next >= checks.size())
                    loop.quit();
            });
        }
        if (next >= checks.size()) {
            pump.stop();
            if (outstanding == 0)
                loop.quit();
        }
    });
    pump.start(2);
    // Bounded: every call ends within the service's own time-out.
    QTimer::singleShot((kWarmUpSeconds + kMeasuredSeconds + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();

    const qint64 finishedMs = clock.elapsed();
    for (const auto& service : services)
        outcome.memoryMiB += memoryMiB(service->processId()) / instances;

    const qint64 warmUpMs = kWarmUpSeconds * 1000;
    const qint64 endMs = (kWarmUpSeconds + kMeasuredSeconds) * 1000;
    int measuredCalls = 0;
    for (const auto& [q, ofQuery] : calls)
        measuredCalls += int(std::count_if(ofQuery.begin(), ofQuery.end(),
                                           [&](const Call& c) { return c.startMs >= warmUpMs && c.startMs < endMs; }));
    outcome.callsPerDay = measuredCalls * 86400.0 / (kMeasuredSeconds * double(kCompression));

    std::vector<double> times;
    for (const Asked& a : asked) {
        if (a.answeredMs < 0) {
            ++outcome.unanswered;
            continue;
        }
        if (a.sentMs < warmUpMs)
            continue;
        // Answered from a kept answer: no call for it was under way at any
        // moment while it waited, neither its own nor one it joined.
        const std::vector<Call>& ofQuery = calls[a.q];
        const bool called = std::any_of(ofQuery.begin(), ofQuery.end(), [&](const Call& c) {
            return c.startMs <= a.answeredMs && (c.endMs < 0 || c.endMs >= a.sentMs);
        });
        if (!called)
            times.push_back(double(a.answeredMs - a.sentMs));
    }
    outcome.p50 = percentile(times, 0.50);
    outcome.p99 = percentile(times, 0.99);
    std::printf("%d instance(s) %s: %zu searches in %.1f s, at most %d under way, %d marketplace calls measured, "
                "%zu answered without a call, %d unanswered\n",
                instances, shared ? "shared" : "alone", asked.size(), double(finishedMs) / 1000, mostOutstanding,
                measuredCalls, times.size(), outcome.unanswered);
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The instances are on this machine: no proxy of the environment's between.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const std::vector<Check> checks = schedule();
    std::printf("%d installs x %d alerts over %d searches, every %g to %g min, %dx compressed: %zu searches in %d s\n",
                kInstalls, kAlertsPerInstall, kDistinctSearches, kShortestIntervalMin, kLongestIntervalMin,
                kCompression, checks.size(), kWarmUpSeconds + kMeasuredSeconds);
    int failures = 0;
    for (const bool shared : {false, true}) {
        for (const int instances : {1, 2, 4, 8}) {
            const std::optional<Outcome> run = runScenario(instances, shared, checks);
            if (!run)
                return 1;
            const Outcome& o = *run;
            failures += o.unanswered;
            const QByteArray name = QStringLiteral("%1 instance%2 %3")
                                        .arg(instances)
                                        .arg(instances > 1 ? "s" : "")
                                        .arg(shared ? QStringLiteral("shared") : QStringLiteral("alone"))
                                        .toUtf8();
            bench::printFigure(name + ": marketplace calls a day", o.callsPerDay, "calls",
                               shared ? "as 1 instance" : "");
            bench::printFigure(name + ": answer p50, no call", o.p50, "ms");
            bench::printFigure(name + ": answer p99, no call", o.p99, "ms", "< 100");
            bench::printFigure(name + ": memory per instance", o.memoryMiB, "MiB");
        }
    }
    return failures == 0 ? 0 : 1;
}

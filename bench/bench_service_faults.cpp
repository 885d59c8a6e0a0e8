// Bridge instances sharing their state in Redis while Redis fails: killed,
// stalled, full, lying about the day's count, slow, dripping, or sending
// replies announced as gigabytes; an instance restarted while Redis is
// away; and a marketplace refusing every call (429) or never answering. Each scenario runs the real quorvel-service
// processes in front of a local stand-in of the marketplace, all on 127.0.0.1, bounded in time, and prints the
// marketplace calls made against the day's limit, the answer times and the instances' peak memory.
#include "BenchFigures.h"
#include "BrowseCredentials.h"
#include "BrowseStandIn.h"
#include "NetworkPool.h"
#include "RespProxy.h"
#include "ServiceProcesses.h"
#include "ServiceTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace quorvel;
using namespace quorvel::service::test;

namespace {

const QString kClientId = QStringLiteral("Bench-PRD-0123456789");
const QString kClientSecret = QStringLiteral("PRD-bench-secret");

// Builds a one-item search result whose title is the query. The query goes in by the last arg()
// call, so a percent sign in it is not taken for a placeholder, but it is not escaped for JSON:
// keywords must hold no quotes or backslashes.
QByteArray answerFor(const QString& q)
{
    // The hash modulo a million keeps ids between 140000000000 and 140000999999, and equal queries
    // get equal ids within a run.
    const qint64 id = 140000000000LL + qint64(qHash(q) % 1000000);
    return QStringLiteral(R"({"total":1,"itemSummaries":[{"itemId":"v1|%1|0","title":"%2","price":)"
                          R"({"value":"10.00","currency":"USD"},"buyingOptions":["FIXED_PRICE"],)"
                          R"("itemCreationDate":"2024-02-20T10:00:00.000Z"}]})")
        .arg(id)
        .arg(q)
        .toUtf8();
}

// Peak resident memory of a process (VmHWM), in MiB.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has gone has no such file; callers see -1 rather than a zero that could pass
    // for a measurement.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB after padding: "VmHWM:   51200 kB" is cut to "51200"
        // and becomes 50.0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Takes the values by copy because it sorts them. The result is an actual sample, not an
// interpolation: of 200 values, a share of 0.5 picks index 100; of 10 values, 0.99 picks index 9,
// the largest.
double percentile(std::vector<double> values, double share)
{
    // With no answers at all the figure is 0, so read it together with the answered count printed
    // beside it.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The cap matters for a share of 1, which would otherwise index one past the end.
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// One blocking command to a Redis the benchmark itself runs.
QByteArray redisCommand(quint16 port, const QList<QByteArray>& command)
{
    const timeval wait{2, 0};
    redisContext* context = redisConnectWithTimeout("127.0.0.1", port, wait);
    // hiredis returns null or a context carrying an error, and the second kind still has to be
    // freed. Either way the caller gets an empty array.
    if (!context || context->err) {
        if (context)
            redisFree(context);
        return {};
    }
    // The arguments go as pointers with lengths, so their bytes are sent as they are, without
    // format parsing. The pointers borrow from `command`, which outlives the call.
    std::vector<const char*> parts;
    std::vector<size_t> sizes;
    for (const QByteArray& part : command) {
        parts.push_back(part.constData());
        sizes.push_back(size_t(part.size()));
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(context, int(parts.size()), parts.data(), sizes.data()));
    QByteArray out;
    // A null reply means the exchange itself failed; `out` then stays empty.
    if (reply) {
        // An integer reply has its value in a field of its own, other simple replies in str and
        // len. A missing key gives an empty result, and an error reply comes back as its text.
        out = reply->type == REDIS_REPLY_INTEGER ? QByteArray::number(reply->integer)
                                                 : QByteArray(reply->str, qsizetype(reply->len));
        freeReplyObject(reply);
    }
    redisFree(context);
    return out;
}

// The stand-in marketplace, a Redis (behind the hostile proxy when asked)
// and the instances sharing it.
class Fleet
{
public:
    BrowseStandIn standIn;
    RedisServerProcess redis;
    // Null unless start() was asked for the proxy; the scenarios that set its delay, drip or
    // forged replies must pass viaProxy as true.
    std::unique_ptr<RespProxy> proxy;
    std::vector<std::unique_ptr<ServiceProcess>> instances;
    // Kept so that an instance started again later gets the same limit as the first time.
    int dailyCalls = 0;

    bool start(int count, int calls, bool viaProxy, int marketplaceMs, int status = 200)
    {
        dailyCalls = calls;
        standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        standIn.searchReply = [marketplaceMs, status](const BrowseStandIn::Asked& asked) {
            if (status == 429)
                return StandInReply{429, R"({"errors":[{"errorId":2001,"message":"Too many requests."}]})",
                                    marketplaceMs};
            return StandInReply{status, answerFor(asked.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)),
                                marketplaceMs};
        };
        QString error;
        if (standIn.start() == 0 || !redis.start(&error)) {
            std::fprintf(stderr, "cannot start: %s\n", qPrintable(error));
            return false;
        }
        // Only the instances go through the proxy. redisCommand() and recorded() connect to the
        // Redis itself, so they see its true contents even while replies are forged.
        if (viaProxy) {
            proxy = std::make_unique<RespProxy>(redis.port());
            if (proxy->start() == 0)
                return false;
        }
        for (int i = 0; i < count; ++i) {
            // The slot has to exist first: startInstance() works on instances[i].
            instances.push_back(std::make_unique<ServiceProcess>());
            if (!startInstance(i))
                return false;
        }
        return true;
    }

    // Serves both the first start and a restart of slot i; the ServiceProcess object is reused.
    bool startInstance(int i)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(service::kClientIdVariable, kClientId);
        environment.insert(service::kClientSecretVariable, kClientSecret);
        // The cache and state folders are named after the index: no two instances share one, and a
        // restarted instance is given the folders of its earlier run. The shared state is reached
        // through the proxy when there is one.
        const QStringList arguments{QStringLiteral("--marketplace"),
                                    QStringLiteral("browse"),
                                    QStringLiteral("--browse-api"),
                                    standIn.base(),
                                    QStringLiteral("--browse-auth"),
                                    standIn.base(),
                                    QStringLiteral("--browse-daily-calls"),
                                    QString::number(dailyCalls),
                                    QStringLiteral("--browse-cache"),
                                    m_dir.filePath(QStringLiteral("cache%1").arg(i)),
                                    QStringLiteral("--state-folder"),
                                    m_dir.filePath(QStringLiteral("state%1").arg(i)),
                                    QStringLiteral("--browse-calls-per-address"),
                                    QStringLiteral("0"),
                                    QStringLiteral("--shared-state"),
                                    proxy ? proxy->address() : redis.address()};
        QString error;
        if (!instances[size_t(i)]->start(arguments, environment, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        return true;
    }

    int calls() const { return int(standIn.searches().size()); }
    QByteArray recorded() const
    {
        // The key ends in the current UTC date, as in quorvel:calls:2024-02-20. The result is
        // empty when the Redis is down or holds no such key.
        return redisCommand(
            redis.port(),
            {"GET", "quorvel:calls:" + QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toLatin1()});
    }
    double peakMemoryMiB() const
    {
        // Starting at 0 drops the -1 of a process whose memory could not be read.
        double most = 0;
        for (const auto& instance : instances)
            most = std::max(most, peakMiB(instance->processId()));
        return most;
    }

private:
    // A new folder for each fleet, so no scenario starts with files kept by the one before.
    QTemporaryDir m_dir;
};

struct Answer
{
    // Both times are on drive()'s clock. answeredMs is set when the request finishes, with an
    // error as well as with a result, and stays -1 when the time bound came first.
    qint64 sentMs = 0;
    qint64 answeredMs = -1;
    bool success = false;
};

// Sends `count` searches, `perSecond` a second, round the instances, each
// for keywords(i); `at` runs actions at given moments (ms from the start).
// Waits for every answer, at most `boundMs` in all.
std::vector<Answer> drive(Fleet& fleet, int count, double perSecond, const std::function<QString(int)>& keywords,
                          const std::vector<std::pair<qint64, std::function<void()>>>& at, qint64 boundMs)
{
    // The bound is above the largest count a scenario sends in one call (1500), so searches need
    // not queue in the benchmark itself.
    service::NetworkPool clients(2000);
    // Sized once and indexed by search number, since answers may finish in any order.
    std::vector<Answer> answers(static_cast<size_t>(count));
    QElapsedTimer clock;
    QEventLoop loop;
    int sent = 0;
    int outstanding = 0;
    size_t nextAction = 0;
    QTimer pump;
    clock.start();
    // Each tick first runs the actions that are due, then sends the searches that are due, then
    // checks whether the run is over.
    QObject::connect(&pump, &QTimer::timeout, [&] {
        // Counted before it runs: an action may wait on a loop of its own.
        while (nextAction < at.size() && at[nextAction].first <= clock.elapsed())
            at[nextAction++].second();
        // Search i is due at i * 1000 / perSecond ms: at 40 a second, search 3 at 75 ms. A late
        // tick sends all overdue searches at once, so a blocking action delays searches but does
        // not reduce their number.
        while (sent < count && double(sent) * 1000.0 / perSecond <= double(clock.elapsed())) {
            const int i = sent++;
            // Reads the current size each time, so after the fleet is cut down to one instance
            // every search goes to that one.
            ServiceProcess& instance = *fleet.instances[size_t(i) % fleet.instances.size()];
            const QString url = instance.base() + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
                                + QString::fromLatin1(encodeKeys(signedKeys(keywords(i))));
            answers[size_t(i)].sentMs = clock.elapsed();
            ++outstanding;
            QNetworkReply* reply = clients.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
            // Using the reply as context ties the connection to its lifetime. `i` is copied
            // because it changes with the next search.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, i] {
                reply->deleteLater();
                answers[size_t(i)].answeredMs = clock.elapsed();
                answers[size_t(i)].success = reply->readAll().contains("<Ack>Success</Ack>");
                --outstanding;
            });
        }
        // Waits for the actions too, so a late mend still runs when the searches are done early.
        if (sent >= count && outstanding == 0 && nextAction >= at.size())
            loop.quit();
    });
    pump.start(2);
    // Ends the run whatever is still outstanding.
    QTimer::singleShot(int(boundMs), &loop, &QEventLoop::quit);
    loop.exec();
    return answers;
}

// Leaves out searches without an answer, so the size of the result is the answered count and the
// percentiles cover only finished requests.
std::vector<double> times(const std::vector<Answer>& answers)
{
    std::vector<double> out;
    for (const Answer& a : answers) {
        if (a.answeredMs >= 0)
            out.push_back(double(a.answeredMs - a.sentMs));
    }
    return out;
}

// A different search for each i; callers that want repeats pass i modulo the number of searches.
QString distinct(int i)
{
    return QStringLiteral("lot %1").arg(i);
}

void reportBudget(const char* name, const Fleet& fleet)
{
    // The first number is what the marketplace saw, the last what Redis believes. They can differ
    // after a fault, and the last is blank while Redis cannot be reached.
    std::printf("%s: %d marketplace calls against a limit of %d, Redis counted %s\n", name, fleet.calls(),
                fleet.dailyCalls, fleet.recorded().constData());
    bench::printFigure((QByteArray(name) + ": marketplace calls").constData(), fleet.calls(), "calls",
                       qPrintable(QStringLiteral("<= %1").arg(fleet.dailyCalls)));
}

// Four instances spending a limit of 300 while Redis fails for a while.
bool budgetUnderFault(const char* name, const std::function<void(Fleet&)>& fail,
                      const std::function<void(Fleet&)>& mend, qint64 mendAtMs)
{
    Fleet fleet;
    if (!fleet.start(4, 300, false, 20))
        return false;
    // At 40 a second, 1000 searches take 25 s, more than three times the limit. The fault comes at
    // 3 s, after about 120 searches, when at one call each part of the limit is still unspent.
    drive(fleet, 1000, 40, distinct, {{3000, [&] { fail(fleet); }}, {mendAtMs, [&] { mend(fleet); }}}, 60000);
    reportBudget(name, fleet);
    // True means that the scenario ran, not that the limit held; the printed figures show that.
    return true;
}

bool restartedWhileRedisIsAway()
{
    Fleet fleet;
    if (!fleet.start(2, 50, false, 20))
        return false;
    // Sixty different searches against a limit of 50, so the day's calls are used up before the
    // restart.
    drive(fleet, 60, 20, distinct, {}, 30000);
    // Redis goes first, so the restarted instance cannot ask it how much was spent.
    fleet.redis.stop();
    fleet.instances[0]->stop();
    if (!fleet.startInstance(0))
        return false;
    // Drops the second instance, which has run all along, so that only the restarted one is asked.
    fleet.instances.resize(1);
    // New keywords, because repeated ones could be served from answers kept by the first round.
    drive(
        fleet, 40, 20, [](int i) { return QStringLiteral("after %1").arg(i); }, {}, 30000);
    reportBudget("limit 50 spent, Redis away, an instance restarted", fleet);
    return true;
}

bool lyingRedis()
{
    Fleet fleet;
    if (!fleet.start(1, 5, true, 20))
        return false;
    // Set after start(), so the instance comes up against true replies. The count in the report is
    // read past the proxy.
    fleet.proxy->forge = RespProxy::countIsAlwaysOne;
    drive(fleet, 12, 4, distinct, {}, 30000);
    reportBudget("a Redis answering 1 to every count", fleet);
    return true;
}

bool slowRedis(int delayMs, int instances, int searches, double perSecond, int distinctSearches)
{
    Fleet fleet;
    // A limit of a million keeps the daily budget out of these timings.
    if (!fleet.start(instances, 1000000, true, 150))
        return false;
    fleet.proxy->delayMs = delayMs;
    // The modulo makes searches repeat. With 300 searches at 150 a second over 8 instances, search
    // 0 returns as number 300 after 2 s and goes to instance 4, so it meets an instance that did
    // not ask it first.
    const std::vector<Answer> answers = drive(
        fleet, searches, perSecond, [distinctSearches](int i) { return distinct(i % distinctSearches); }, {}, 120000);
    const std::vector<double> t = times(answers);
    const QByteArray name = QStringLiteral("Redis %1 ms a reply, %2 instance%3, %4 searches/s")
                                .arg(delayMs)
                                .arg(instances)
                                .arg(instances > 1 ? "s" : "")
                                .arg(perSecond)
                                .toUtf8();
    std::printf("%s: %zu of %d answered\n", name.constData(), t.size(), searches);
    bench::printFigure(name + ": search p50", percentile(t, 0.5), "ms");
    bench::printFigure(name + ": search p99", percentile(t, 0.99), "ms", "< 1000");
    return true;
}

// While Redis drips its replies a byte at a time, the other pages answer.
bool drippingRedis()
{
    Fleet fleet;
    if (!fleet.start(1, 1000, true, 20))
        return false;
    // Slowed only once the instance is up, so its start is not part of the scenario.
    fleet.proxy->dripMs = 100;
    service::NetworkPool clients(10);
    // Sent and deliberately not awaited: the probes below are to run while this search is waiting
    // on Redis.
    QNetworkReply* search = clients.get(
        QNetworkRequest(QUrl(fleet.instances[0]->base() + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
                             + QString::fromLatin1(encodeKeys(signedKeys(QStringLiteral("drip")))))));
    int late = 0;
    for (int probe = 0; probe < 5; ++probe) {
        QNetworkRequest request(QUrl(fleet.instances[0]->base() + QStringLiteral("/updates.php")));
        // Also guarantees that the loop below ends, so five probes take about 10 s at worst.
        request.setTransferTimeout(2000);
        QNetworkReply* reply = clients.get(request);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        // Any network error counts, not only a time-out.
        late += reply->error() != QNetworkReply::NoError ? 1 : 0;
        reply->deleteLater();
    }
    // The search may still be under way; it has served its purpose once the probes are done.
    search->abort();
    search->deleteLater();
    std::printf("Redis dripping a byte every 100 ms: %d of 5 probes of /updates.php timed out (2 s)\n", late);
    bench::printFigure("Redis dripping: probes timed out", late, "of 5", "0");
    return true;
}

// A reply announced as gigabytes, sent as fast as the instance reads it.
bool hugeReply(const char* name, const ForgedReply& forged, qint64 sendAtMostBytes)
{
    Fleet fleet;
    if (!fleet.start(1, 1000, true, 20))
        return false;
    // Forges only replies to commands naming a kept answer, wherever the key stands among the
    // arguments. Returning nullopt leaves the other commands, such as those on the call count,
    // unforged.
    fleet.proxy->forge = [forged](const RespProxy::Command& command) -> std::optional<ForgedReply> {
        for (const QByteArray& part : command) {
            if (part.startsWith("quorvel:answer:"))
                return forged;
        }
        return std::nullopt;
    };
    service::NetworkPool clients(4);
    QNetworkReply* search = clients.get(
        QNetworkRequest(QUrl(fleet.instances[0]->base() + QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
                             + QString::fromLatin1(encodeKeys(signedKeys(QStringLiteral("huge")))))));
    QElapsedTimer clock;
    clock.start();
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        // Stops when enough bytes were sent, after 30 s, or when the search has finished and at
        // least 3 s have passed. That minimum lets data go on flowing after an early answer, so
        // its memory is measured too.
        if (fleet.proxy->forgedBytesSent >= sendAtMostBytes || clock.hasExpired(30000)
            || (search->isFinished() && clock.hasExpired(3000)))
            wait.quit();
    });
    poll.start(20);
    wait.exec();
    // The kernel keeps the high-water mark, so one reading at the end covers the whole scenario,
    // but it must come while the process lives.
    const double peak = fleet.peakMemoryMiB();
    std::printf("%s: %.1f MiB sent in %.1f s, the search %s, instance peak %.1f MiB\n", name,
                double(fleet.proxy->forgedBytesSent) / 1048576.0, double(clock.elapsed()) / 1000,
                search->isFinished() ? "answered" : "still waiting", peak);
    search->abort();
    search->deleteLater();
    bench::printFigure((QByteArray(name) + ": instance peak memory").constData(), peak, "MiB", "< 100");
    return true;
}

// A marketplace refusing every search (429) or never answering: the
// searches get their error within the call's time-out, and the other
// pages answer meanwhile.
bool failingMarketplace(const char* name, int status, int marketplaceMs)
{
    Fleet fleet;
    if (!fleet.start(2, 100000, false, marketplaceMs, status))
        return false;
    // A pool apart from the one in drive(), so that waiting searches cannot hold up the probes on
    // the client side.
    service::NetworkPool probes(4);
    int late = 0;
    // Searches last 10 s, and each of the 50 is asked four times, 2.5 s apart. The probes start at
    // 2 s, after about 40 searches have been sent.
    const std::vector<Answer> answers = drive(
        fleet, 200, 20, [](int i) { return distinct(i % 50); },
        {{2000,
          [&] {
              for (int probe = 0; probe < 5; ++probe) {
                  QNetworkRequest request(QUrl(fleet.instances[0]->base() + QStringLiteral("/updates.php")));
                  request.setTransferTimeout(2000);
                  QNetworkReply* reply = probes.get(request);
                  // The nested loop keeps handling searches that finish while the probe waits.
                  QEventLoop wait;
                  QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
                  wait.exec();
                  late += reply->error() != QNetworkReply::NoError ? 1 : 0;
                  reply->deleteLater();
              }
          }}},
        90000);
    const std::vector<double> t = times(answers);
    std::printf("%s: %zu of 200 answered, %d marketplace calls, %d of 5 probes late\n", name, t.size(), fleet.calls(),
                late);
    bench::printFigure((QByteArray(name) + ": search p50").constData(), percentile(t, 0.5), "ms");
    bench::printFigure((QByteArray(name) + ": search p99").constData(), percentile(t, 0.99), "ms", "<= 20000");
    bench::printFigure((QByteArray(name) + ": probes of other pages late").constData(), late, "of 5", "0");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Without an argument every scenario runs; otherwise only the one whose name matches exactly.
    const auto wanted = [&only](const char* scenario) { return only.isEmpty() || only == scenario; };
    bool ok = true;
    // The &= still evaluates its right side after a failure, so a scenario that could not start
    // does not keep the later ones from running; it only makes the exit code 1.
    if (wanted("killed"))
        ok &= budgetUnderFault(
            "limit 300, 4 instances, Redis killed 15 s", [](Fleet& f) { f.redis.stop(); },
            [](Fleet& f) {
                QString error;
                f.redis.restart(&error);
            },
            18000);
    if (wanted("stalled"))
        ok &= budgetUnderFault(
            "limit 300, 4 instances, Redis stopped 5 s", [](Fleet& f) { f.redis.pause(); },
            [](Fleet& f) { f.redis.resume(); }, 8000);
    if (wanted("full"))
        ok &= budgetUnderFault(
            "limit 300, 4 instances, Redis full",
            [](Fleet& f) {
                // Every write refused from now on, as a Redis at its maxmemory with noeviction.
                redisCommand(f.redis.port(), {"CONFIG", "SET", "maxmemory-policy", "noeviction"});
                // Comes after the policy: under an evicting policy, such a limit would let Redis
                // drop keys instead of refusing writes.
                redisCommand(f.redis.port(), {"CONFIG", "SET", "maxmemory", "1"});
            },
            [](Fleet&) {}, 3000);
    if (wanted("restart"))
        ok &= restartedWhileRedisIsAway();
    if (wanted("lying"))
        ok &= lyingRedis();
    if (wanted("slow100"))
        ok &= slowRedis(100, 1, 200, 20, 100);
    if (wanted("slow10"))
        ok &= slowRedis(10, 8, 1500, 150, 300);
    if (wanted("drip"))
        ok &= drippingRedis();
    // In the Redis protocol "$" announces a string's length, here 2^31 bytes. 1 << 28 is 256 MiB,
    // an eighth of that, so the string is left incomplete.
    if (wanted("hugebulk"))
        ok &= hugeReply("a 2 GiB string announced, 256 MiB sent", {"$2147483648\r\n", QByteArray(4096, 'x'), 1LL << 28},
                        1LL << 28);
    // "*" announces an array, and each ":1" element takes 4 bytes, so 32 MiB carry about 8.4
    // million elements, a small part of those announced.
    if (wanted("hugearray"))
        ok &= hugeReply("a 2^31-element array announced, 32 MiB sent", {"*2147483647\r\n", ":1\r\n", 1LL << 25},
                        1LL << 25);
    if (wanted("429"))
        ok &= failingMarketplace("marketplace answering 429", 429, 20);
    // Ten minutes of delay against the 90 s bound in drive() is what makes the marketplace never
    // answer; the status 200 is not reached.
    if (wanted("hanging"))
        ok &= failingMarketplace("marketplace never answering", 200, 600000);
    return ok ? 0 : 1;
}

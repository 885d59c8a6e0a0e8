/*
 * Turns the counters it is handed into the bodies of the health and metrics pages, keeping nothing
 * between calls. healthAnswer weighs draining and the run of marketplace failures into one status
 * word and an HTTP code. metricsAnswer appends families of lines to one buffer, with metric()
 * heading a family and sample() adding its values. Without a bridge, both stop at what the server
 * knows of itself; when the bridge keeps its state in memory, the Redis details are left out.
 */
#include "ServiceStatus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace quorvel::service {

namespace {

// Heads a family, so it has to come before that family's samples. The help text goes out unescaped
// and must hold no line break or backslash.
void metric(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArrayLiteral("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void sample(QByteArray& out, const QByteArray& name, double value)
{
    // Fifteen significant digits print large counts in full: 1234567 stays 1234567, where the
    // default six would give 1.23457e+06.
    out += name + ' ' + QByteArray::number(value, 'g', 15) + '\n';
}

// A label value as the text format wants it.
QByteArray label(const QString& value)
{
    QByteArray text = value.toUtf8();
    // Backslashes go first: replaced last, they would double the ones just put before quotes and
    // line breaks.
    text.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return text;
}

} // namespace

QByteArray healthAnswer(const ServerCounters& counters, const std::optional<BridgeStatus>& bridge, int* status)
{
    QJsonObject answer;
    // Four failures in a row still pass, the fifth does not. A shared state that is down changes
    // only the body, never the HTTP code.
    const bool marketplaceFailing = counters.marketplaceFailuresInARow >= kFailingMarketplace;
    const bool healthy = !counters.draining && !marketplaceFailing;
    // Draining outranks failing here; the marketplace entry below still tells of failures during a
    // drain.
    answer.insert(QStringLiteral("status"), counters.draining ? QStringLiteral("draining")
                                            : healthy         ? QStringLiteral("ok")
                                                              : QStringLiteral("failing"));
    if (bridge) {
        answer.insert(QStringLiteral("marketplace"),
                      marketplaceFailing ? QStringLiteral("failing") : QStringLiteral("ok"));
        QJsonObject state{{QStringLiteral("kind"), bridge->state.kind}};
        if (bridge->state.kind != QLatin1String("memory")) {
            state.insert(QStringLiteral("shared"), bridge->state.shared);
            if (!bridge->state.reason.isEmpty())
                state.insert(QStringLiteral("reason"), bridge->state.reason);
        }
        answer.insert(QStringLiteral("sharedState"), state);
        answer.insert(QStringLiteral("callsToday"), bridge->callsToday);
        answer.insert(QStringLiteral("dailyCalls"), bridge->dailyCalls);
    }
    *status = healthy ? 200 : 503;
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray metricsAnswer(const ServerCounters& counters, const std::optional<BridgeStatus>& bridge)
{
    QByteArray out;
    metric(out, "quorvel_requests_total", "counter", "HTTP requests answered.");
    sample(out, "quorvel_requests_total", double(counters.requests));
    metric(out, "quorvel_searches_total", "counter", "Searches answered, by outcome.");
    // Successes are not counted themselves but are what the errors leave: 100 searches with 3 and
    // 2 errors give 95. An error must be counted in searches too, or the unsigned subtraction
    // would wrap around.
    quint64 failed = 0;
    for (auto it = counters.searchErrors.cbegin(); it != counters.searchErrors.cend(); ++it) {
        sample(out, "quorvel_searches_total{outcome=\"error\",code=\"" + label(it.key()) + "\"}", double(it.value()));
        failed += it.value();
    }
    sample(out, "quorvel_searches_total{outcome=\"success\"}", double(counters.searches - failed));
    metric(out, "quorvel_answers_under_way", "gauge", "Searches and feeds waiting for their answer.");
    sample(out, "quorvel_answers_under_way", double(counters.answersUnderWay));
    if (!bridge)
        return out;
    const SharedStateStatus& state = bridge->state;
    metric(out, "quorvel_cache_hits_total", "counter", "Marketplace answers taken from those kept by any instance.");
    sample(out, "quorvel_cache_hits_total", double(state.answersFound));
    metric(out, "quorvel_marketplace_calls_total", "counter", "Marketplace calls this instance counted.");
    sample(out, "quorvel_marketplace_calls_total", double(state.callsSpent));
    metric(out, "quorvel_marketplace_calls_refused_total", "counter",
           "Calls not made: the day's budget, an address's share, or a count that could not be kept.");
    sample(out, "quorvel_marketplace_calls_refused_total", double(state.callsRefused));
    metric(out, "quorvel_budget_calls_left", "gauge", "Marketplace calls left today, as far as this instance knows.");
    // Held at zero when the count has passed the limit: 5003 calls against 5000 leave 0, not -3.
    sample(out, "quorvel_budget_calls_left", double(std::max(0, bridge->dailyCalls - bridge->callsToday)));
    metric(out, "quorvel_budget_calls_limit", "gauge", "Marketplace calls allowed a day.");
    sample(out, "quorvel_budget_calls_limit", double(bridge->dailyCalls));
    if (state.kind == QLatin1String("memory"))
        return out;
    metric(out, "quorvel_redis_up", "gauge", "1 while the state is shared in Redis.");
    sample(out, "quorvel_redis_up", state.shared ? 1 : 0);
    metric(out, "quorvel_redis_failures_total", "counter", "Redis steps that gave no reply, by kind.");
    for (auto it = state.redisFailures.cbegin(); it != state.redisFailures.cend(); ++it)
        sample(out, "quorvel_redis_failures_total{kind=\"" + label(it.key()) + "\"}", double(it.value()));
    metric(out, "quorvel_redis_step_seconds", "histogram", "Time of Redis round trips.");
    // The counts are already cumulative, as the format wants its buckets, so they are not summed
    // here. Bounds go from milliseconds to seconds, 2.5 becoming 0.0025.
    for (const auto& [boundMs, count] : state.redisLatency) {
        const QByteArray bound = std::isinf(boundMs) ? QByteArrayLiteral("+Inf")
                                                     : QByteArray::number(boundMs / 1000, 'g', 6);
        sample(out, "quorvel_redis_step_seconds_bucket{le=\"" + bound + "\"}", double(count));
    }
    sample(out, "quorvel_redis_step_seconds_sum", state.redisSecondsTotal);
    // The last bucket takes in every step, so its count is the total; an empty list has no last
    // entry to read.
    sample(out, "quorvel_redis_step_seconds_count",
           state.redisLatency.isEmpty() ? 0 : double(state.redisLatency.constLast().second));
    return out;
}

} // namespace quorvel::service

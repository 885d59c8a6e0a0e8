#pragma once

#include "SharedState.h"

#include <QByteArray>
#include <QMap>
#include <optional>

namespace quorvel::service {

// What the bridge tells of itself: its shared state and the day's budget.
struct BridgeStatus
{
    SharedStateStatus state;
    int dailyCalls = 0;
    int callsToday = 0;
};

// What the server counts of its own answers.
struct ServerCounters
{
    quint64 requests = 0;
    quint64 searches = 0;
    QMap<QString, quint64> searchErrors; // by the answer's error code
    // Searches in a row whose marketplace call failed (no answer, too slow).
    int marketplaceFailuresInARow = 0;
    qint64 answersUnderWay = 0;
    bool draining = false;
};

// Searches in a row failing at the marketplace before the instance says it
// is unwell.
inline constexpr int kFailingMarketplace = 5;

// GET /healthz: a small JSON text, and 200 while the instance can answer
// searches (alone too, while Redis is away), else 503 (draining, or the
// marketplace failing).
QByteArray healthAnswer(const ServerCounters& counters, const std::optional<BridgeStatus>& bridge, int* status);

// GET /metrics in the Prometheus text format.
QByteArray metricsAnswer(const ServerCounters& counters, const std::optional<BridgeStatus>& bridge);

} // namespace quorvel::service

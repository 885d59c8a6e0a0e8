#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace quorvel::service {

// UTC milliseconds since the Unix epoch.
using MsClock = std::function<qint64()>;

// The marketplace's clock: `real` itself at speed 1; otherwise a clock that
// runs `speed` times as fast from `originMs` (none: real's reading when
// made), so a demonstration or a test sees an hour of listings in a minute.
// Instances given the same origin keep the same time.
MsClock scaledClock(double speed, MsClock real, std::optional<qint64> originMs = std::nullopt);

} // namespace quorvel::service

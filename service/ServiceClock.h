#pragma once

#include <QtGlobal>
#include <functional>

namespace quorvel::service {

// UTC milliseconds since the Unix epoch.
using MsClock = std::function<qint64()>;

// The marketplace's clock: `real` itself at speed 1; otherwise a clock that
// starts at real's reading when made and then runs `speed` times as fast, so
// a demonstration or a test sees an hour of listings in a minute.
MsClock scaledClock(double speed, MsClock real);

} // namespace quorvel::service

/*
 * Makes a clock gain time at a fixed factor: at speed 60, two real seconds past the origin read as
 * two minutes.
 */
#include "ServiceClock.h"

#include <cmath>

namespace quorvel::service {

MsClock scaledClock(double speed, MsClock real, std::optional<qint64> originMs)
{
    if (speed == 1.0)
        return real;
    const qint64 startedAt = originMs.value_or(real());
    return [speed, startedAt, real = std::move(real)] {
        return startedAt + qint64(std::floor(double(real() - startedAt) * speed));
    };
}

} // namespace quorvel::service

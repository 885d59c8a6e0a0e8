#include "ServiceClock.h"

#include <cmath>

namespace quorvel::service {

MsClock scaledClock(double speed, MsClock real)
{
    if (speed == 1.0)
        return real;
    const qint64 startedAt = real();
    return [speed, startedAt, real = std::move(real)] {
        return startedAt + qint64(std::floor(double(real() - startedAt) * speed));
    };
}

} // namespace quorvel::service

/*
 * Reads the steady clock, whose starting point is arbitrary: only differences between readings
 * mean anything.
 */
#include "platform/TickCount.h"

#include <chrono>

namespace quorvel {

qint64 tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace quorvel

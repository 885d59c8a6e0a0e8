#include "notices/QuietHours.h"

namespace quorvel {

bool insideQuietPeriod(QTime from, QTime to, QTime at)
{
    if (!from.isValid() || !to.isValid() || !at.isValid() || from == to)
        return false;
    if (from < to)
        return from <= at && at < to;
    return at >= from || at < to;
}

} // namespace quorvel

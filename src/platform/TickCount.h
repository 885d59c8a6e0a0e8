#pragma once

#include <QtGlobal>

namespace quorvel {

// Milliseconds on a monotonic clock. 64 bits wide, so elapsed times never wrap.
qint64 tickCount();

} // namespace quorvel

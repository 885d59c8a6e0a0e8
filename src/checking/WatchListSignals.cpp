/*
 * Creates the program's one WatchListSignals on first use and returns it.
 */
#include "checking/WatchListSignals.h"

namespace quorvel {

WatchListSignals& WatchListSignals::instance()
{
    static WatchListSignals one;
    return one;
}

} // namespace quorvel

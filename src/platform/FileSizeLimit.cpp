#include "platform/FileSizeLimit.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace quorvel {

namespace {

#ifdef Q_OS_UNIX
// A handler rather than SIG_IGN: the system resets handlers, not what is
// ignored, in the programs this one starts.
void onFileSizeLimit(int) { }
#endif

} // namespace

std::optional<qint64> fileSizeLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit limit
    { };
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return qint64(limit.rlim_cur);
#endif
    return std::nullopt;
}

void failWritesPastTheFileSizeLimit()
{
#ifdef Q_OS_UNIX
    struct sigaction action
    { };
    action.sa_handler = &onFileSizeLimit;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
#endif
}

} // namespace quorvel

#include "platform/ThreadPriority.h"

#include "base/Logging.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {
// A "nice" weight about a tenth of the window thread's.
constexpr int kNiceIncrement = 10;
} // namespace

void lowerCurrentThreadPriority()
{
#ifdef Q_OS_WIN
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    // Linux keeps a nice value per thread: this one alone is lowered.
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && setpriority(PRIO_PROCESS, thread, current + kNiceIncrement) != 0)
        logMessage(lcApp, QStringLiteral("Cannot lower the priority of a worker thread"));
#endif
}

} // namespace quorvel

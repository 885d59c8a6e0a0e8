#include "platform/ChildProcess.h"

#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace quorvel {

void endWithThisProgram(QProcess& process)
{
#ifdef Q_OS_LINUX
    // Runs in the child between fork and exec. If this program has died
    // already, before the signal was asked for, the child ends at once.
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(1);
    });
#else
    Q_UNUSED(process);
#endif
}

} // namespace quorvel

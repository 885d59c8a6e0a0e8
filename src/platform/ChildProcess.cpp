#include "platform/ChildProcess.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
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

void startInOwnProcessGroup(QProcess& process)
{
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([] { setpgid(0, 0); });
#else
    Q_UNUSED(process);
#endif
}

void endProcessGroup(qint64 leader)
{
#ifdef Q_OS_UNIX
    if (leader > 0)
        ::kill(-static_cast<pid_t>(leader), SIGKILL);
#else
    Q_UNUSED(leader);
#endif
}

} // namespace quorvel

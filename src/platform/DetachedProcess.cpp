/*
 * Starts a program that runs on independently and leaves no zombie behind. Outside Windows it
 * forks twice: the middle process opens a new session, forks the program and exits, so this
 * process has only that short-lived child to wait for. One pipe brings back the program's pid and,
 * only on failure, an errno; end of file in place of the errno means that exec succeeded.
 */
#include "platform/DetachedProcess.h"

#include <QFile>
#include <QProcess>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#endif

namespace quorvel {

#ifdef Q_OS_WIN

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          qint64* pid)
{
    // A process started here inherits no handle unless asked to.
    return QProcess::startDetached(program, arguments, workingDirectory, pid);
}

#else

namespace {

// Between fork and exec only async-signal-safe calls are made.
void closeAllButStandardAnd(int keep, int highest)
{
    // With keep at 7 this closes 3 to 6, then 8 and up. With keep at 3 the lower range would run
    // from 3 to 2, which close_range() rejects, so it is skipped. If either call fails, the loop
    // below closes the descriptors one by one.
    const bool below = keep == 3 || ::close_range(3, unsigned(keep) - 1, 0) == 0;
    if (below && ::close_range(unsigned(keep) + 1, ~0U, 0) == 0)
        return;
    for (int fd = 3; fd <= highest; ++fd) {
        if (fd != keep)
            ::close(fd);
    }
}

bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

size_t readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    // A short count means that the pipe ended or failed first; the caller relies on it to tell a
    // missing errno from a reported one.
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

} // namespace

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          qint64* pid)
{
    // Everything the child needs is made before the fork.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    std::vector<QByteArray> texts{path};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    // The pointers lead into the buffers of texts, so texts must stay unchanged from here to the
    // exec. The list has to end with a null pointer for execv().
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    rlimit limit{};
    // A limit of 1024 gives 1023 as the highest descriptor. The cap keeps the fallback loop
    // bounded when the limit is huge or infinite.
    const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? int(qMin<rlim_t>(limit.rlim_cur, 65536)) - 1
                            : 65535;

    // The middle process reports the program's pid; the program reports
    // errno only when it could not be started (exec closes the pipe).
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t started = ::fork();
        if (started != 0) {
            writeAll(report[1], &started, sizeof started);
            ::_exit(started < 0 ? 1 : 0);
        }
        closeAllButStandardAnd(report[1], highest);
        // A signal this process blocks or ignores stays so across exec.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard
        { };
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        // The folder changes first, so a relative program path is resolved against the new one.
        // execv() returns only when it fails.
        if (folder.isEmpty() || ::chdir(folder.constData()) == 0)
            ::execv(path.constData(), argv.data());
        const int error = errno;
        writeAll(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    // Closing the write end above lets the reads below reach end of file. Both messages are a few
    // bytes and fit in the pipe, so waiting before reading cannot block the writers.
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) { }
    pid_t started = -1;
    int error = 0;
    // The two writers race. If exec fails with errno 2 before the middle process writes, 2 is read
    // as the pid and the pid as the error; both reads are still full, so the result is false
    // either way.
    const bool forked = readAll(report[0], &started, sizeof started) == sizeof started && started > 0;
    const bool failed = readAll(report[0], &error, sizeof error) == sizeof error;
    ::close(report[0]);
    if (!forked || failed)
        return false;
    if (pid)
        *pid = started;
    return true;
}

#endif

} // namespace quorvel

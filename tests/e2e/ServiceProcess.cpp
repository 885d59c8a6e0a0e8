/*
 * Runs the service as a child process and reads two things back from it: its port, through a file
 * in a temporary directory, and its request log, through standard output. The constructor only
 * launches the child, so waitUntilListening must have returned true before host or
 * pointProgramHere give a usable address. Output gathers in one string, from which requestsTo
 * picks lines. The destructor blocks until the child has ended or its time limits have run out.
 */
#include "ServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace quorvel::test {

namespace {
// Building the categories and the first listings takes a moment on a busy machine.
constexpr int kStartBoundMs = 60000;
// Used twice at worst, after terminate and again after kill, so the destructor can take up to 20
// seconds.
constexpr int kStopBoundMs = 10000;
} // namespace

ServiceProcess::ServiceProcess(const QStringList& extraArguments)
{
#ifdef Q_OS_LINUX
    // Runs in the child between fork and exec. If the test has died already
    // (before the signal was asked for), the child ends at once.
    const pid_t parent = getpid();
    // The parent's id is taken before the fork, so a child that has been handed to another parent
    // sees a different getppid and exits.
    m_process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(1);
    });
#endif
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
    // Port 0 lets the system choose a free port, so several services can run side by side.
    m_process.start(QStringLiteral(QUORVEL_SERVICE_EXE),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"),
                                m_dir.filePath(QStringLiteral("port"))}
                        + extraArguments);
}

ServiceProcess::~ServiceProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopBoundMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopBoundMs);
    }
}

bool ServiceProcess::waitUntilListening()
{
    // A second call after success returns at once and keeps the known port.
    if (m_port > 0)
        return true;
    if (!m_process.waitForStarted(kStartBoundMs)) {
        m_why = QStringLiteral("the service did not start: ") + m_process.errorString();
        return false;
    }
    QFile ready(m_dir.filePath(QStringLiteral("port")));
    const QDeadlineTimer deadline(kStartBoundMs);
    while (!ready.exists()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_why = QStringLiteral("the service did not come up: ")
                    + QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        // qWait runs the event loop, which lets the process state and the collected output move
        // on; a plain sleep would hold both up.
        QTest::qWait(20);
    }
    if (!ready.open(QIODevice::ReadOnly)) {
        m_why = QStringLiteral("the port file cannot be read");
        return false;
    }
    // Text that is not a number gives 0, which is reported as a failure below.
    m_port = ready.readAll().trimmed().toInt();
    if (m_port <= 0)
        m_why = QStringLiteral("the port file holds no port");
    return m_port > 0;
}

QString ServiceProcess::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void ServiceProcess::pointProgramHere() const
{
    for (const char* name : {"QUORVEL_SERVICE_HOST", "QUORVEL_EDITION_HOST", "QUORVEL_AFFILIATE_HOST"})
        qputenv(name, host().toLatin1());
}

QStringList ServiceProcess::requestsTo(const QString& path)
{
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    QStringList found;
    // time, client, method, target, status, size
    for (const QString& line : m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        // Only lines of exactly six fields count as requests. The target is matched by its
        // beginning, so a path also finds requests with a query string after it.
        if (fields.size() == 6 && fields.at(3).startsWith(path))
            found.append(line);
    }
    return found;
}

} // namespace quorvel::test

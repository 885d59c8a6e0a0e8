#pragma once

// Real processes for the tests and the load benchmark of several service
// instances: a redis-server of their own on a free loopback port, and
// quorvel-service instances started as a script would start them.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

namespace quorvel::service::test {

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Reads the process's standard output until `line` shows or it ends.
inline bool waitForLine(QProcess& process, QByteArray* output, const QByteArray& line, int withinMs)
{
    const QDeadlineTimer deadline(withinMs);
    while (!output->contains(line)) {
        if (process.state() != QProcess::Running || deadline.hasExpired())
            return false;
        process.waitForReadyRead(100);
        *output += process.readAllStandardOutput();
    }
    return true;
}

// redis-server in a temporary folder, without persistence, killed with the
// object. A port another process took meanwhile is given up for another.
class RedisServerProcess
{
public:
    explicit RedisServerProcess(QString password = QString()) : m_password(std::move(password)) { }

    // Further settings of the server ("--maxmemory", "2mb", ...).
    QStringList extraArguments;
    // TLS only, with these files: the port is then the TLS port.
    struct TlsFiles
    {
        QString certificate;
        QString key;
        QString authority;
    };
    std::optional<TlsFiles> tls;
    ~RedisServerProcess() { stop(); }
    RedisServerProcess(const RedisServerProcess&) = delete;
    RedisServerProcess& operator=(const RedisServerProcess&) = delete;

    bool start(QString* error)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 port = freeLoopbackPort();
            if (port != 0 && launch(port, error))
                return true;
        }
        return false;
    }

    // The same port again, as a Redis restarted by its keeper would be.
    bool restart(QString* error)
    {
        stop();
        return launch(m_port, error);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        resume();
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    // A Redis that takes no more commands but keeps its connections open.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume()
    {
        if (m_process.state() == QProcess::Running)
            ::kill(pid_t(m_process.processId()), SIGCONT);
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "rediss" : "redis").arg(m_port); }
    qint64 processId() const { return m_process.processId(); }

private:
    bool launch(quint16 port, QString* error)
    {
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("redis-server"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
        if (program.isEmpty()) {
            *error = QStringLiteral("redis-server is not installed (scripts/install-deps.sh --test installs it)");
            return false;
        }
        QStringList arguments{QStringLiteral("--port"),       QString::number(tls ? 0 : port),
                              QStringLiteral("--bind"),       QStringLiteral("127.0.0.1"),
                              QStringLiteral("--save"),       QString(),
                              QStringLiteral("--appendonly"), QStringLiteral("no"),
                              QStringLiteral("--dir"),        m_dir.path(),
                              QStringLiteral("--logfile"),    QString()};
        if (tls)
            arguments << QStringLiteral("--tls-port") << QString::number(port) << QStringLiteral("--tls-cert-file")
                      << tls->certificate << QStringLiteral("--tls-key-file") << tls->key
                      << QStringLiteral("--tls-ca-cert-file") << tls->authority << QStringLiteral("--tls-auth-clients")
                      << QStringLiteral("no");
        arguments << extraArguments;
        if (!m_password.isEmpty())
            arguments << QStringLiteral("--requirepass") << m_password;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        QByteArray output;
        if (m_process.waitForStarted(10000)
            && waitForLine(m_process, &output, QByteArrayLiteral("Ready to accept connections"), 20000)) {
            m_port = port;
            return true;
        }
        *error = QStringLiteral("redis-server did not start on port %1: %2")
                     .arg(port)
                     .arg(QString::fromLocal8Bit(output.right(300)));
        m_process.kill();
        m_process.waitForFinished(10000);
        return false;
    }

    QString m_password;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// One quorvel-service instance on a port of its own choosing.
class ServiceProcess
{
public:
    ~ServiceProcess() { stop(); }

    bool start(const QStringList& arguments, const QProcessEnvironment& environment, QString* error)
    {
        const QString ready = m_dir.filePath(QStringLiteral("port"));
        // A start after a stop must not read the port of the run before.
        QFile::remove(ready);
        m_output.clear();
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(
            QStringLiteral(QUORVEL_SERVICE_EXE),
            arguments
                + QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"), ready});
        // The port file follows the line, written whole.
        const QDeadlineTimer deadline(30000);
        bool started = m_process.waitForStarted(30000)
                       && waitForLine(m_process, &m_output, QByteArrayLiteral("listening on"), 30000);
        while (started && !QFile::exists(ready)) {
            m_process.waitForReadyRead(20);
            started = !deadline.hasExpired() && m_process.state() == QProcess::Running;
        }
        if (!started) {
            *error = QStringLiteral("the service did not start: ") + QString::fromLocal8Bit(output().right(500));
            return false;
        }
        QFile port(ready);
        m_port = port.open(QIODevice::ReadOnly) ? quint16(port.readAll().trimmed().toUInt()) : 0;
        return m_port != 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Ends the instance at once, as a crash or the OOM killer would.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // SIGTERM, as systemd stops it: the exit code, or -1 when it did not end in time.
    int terminate(int withinMs)
    {
        m_process.terminate();
        if (!m_process.waitForFinished(withinMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Everything the instance logged so far.
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

} // namespace quorvel::service::test

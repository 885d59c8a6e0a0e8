/*
 * Runs a real nginx for a test, with its configuration, log and temporary files in one folder.
 * Starting picks a port, writes the configuration with that port filled in, launches the process
 * and waits until a connection is accepted. A failed launch is tried again on a newly picked port,
 * and the destructor stops the process.
 */
#include "NginxProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <unistd.h>

namespace quorvel::test {

namespace {

// The system picks the port, and the probe gives it up on return. Another process may take it
// before nginx does, which is why start() makes several attempts.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

NginxProcess::~NginxProcess()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

bool NginxProcess::start(const QString& servers, QString* error)
{
    // With these paths given, only the two folders are searched, not PATH.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty()) {
        *error = QStringLiteral("nginx is not installed (scripts/install-deps.sh --test installs it)");
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        if (launch(program, servers, error))
            return true;
    }
    return false;
}

QByteArray NginxProcess::errors() const
{
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

bool NginxProcess::launch(const QString& program, const QString& servers, QString* error)
{
    const QString prefix = m_dir.path();
    QFile conf(m_dir.filePath(QStringLiteral("nginx.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // As root its workers would run as nobody, who cannot enter the test's
    // private folder.
    QString text = QStringLiteral("%1worker_processes 1;\n"
                                  "pid %2/nginx.pid;\n"
                                  "error_log %2/error.log warn;\n"
                                  "events { worker_connections 256; }\n"
                                  "http {\n"
                                  "    access_log off;\n"
                                  "    client_body_temp_path %2/body;\n"
                                  "    proxy_temp_path %2/proxy;\n"
                                  "    fastcgi_temp_path %2/fastcgi;\n"
                                  "    uwsgi_temp_path %2/uwsgi;\n"
                                  "    scgi_temp_path %2/scgi;\n"
                                  "%3"
                                  "}\n")
                       .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), prefix, servers);
    conf.write(text.replace(QStringLiteral("%PORT%"), QString::number(m_port)).toUtf8());
    conf.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Without the daemon mode nginx stays in the foreground as this object's child, so its state
    // can be watched and terminate() reaches it.
    m_process.start(program, {QStringLiteral("-p"), prefix, QStringLiteral("-c"), conf.fileName(), QStringLiteral("-g"),
                              QStringLiteral("daemon off;")});
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    // Listening once a connection is taken.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    *error = QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(m_process.readAll() + errors());
    // Waits for the end, because the next attempt starts the same QProcess again.
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

} // namespace quorvel::test

#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// Debian's nginx of a test's own: a prefix folder, no daemon, on a free
// loopback port. `servers` is what goes inside its http block after the
// temporary paths; "%PORT%" in it stands for the port nginx listens on.
class NginxProcess
{
public:
    NginxProcess() = default;
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // False, with *error saying why, when nginx is missing or did not start.
    bool start(const QString& servers, QString* error);

    quint16 port() const { return m_port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QByteArray errors() const;

private:
    bool launch(const QString& program, const QString& servers, QString* error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace quorvel::test

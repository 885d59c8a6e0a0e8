#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::test {

// The real quorvel-service as a child process on 127.0.0.1, on a port of its
// own choosing, for the life of the object. Everything it logs on standard
// output (one line per request) is kept.
//
// The child never outlives the test: the object ends it on every way out of
// a scope, and on Linux the child is also killed by the system the moment
// the process that started it dies, however it dies (crash, abort, kill -9).
class ServiceProcess
{
public:
    // extraArguments: further options (seed, rate, speed, ...).
    explicit ServiceProcess(const QStringList& extraArguments = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Waits until the service has written its port; false when it did not
    // come up (why() says what went wrong).
    bool waitUntilListening();
    QString why() const { return m_why; }

    // "127.0.0.1:<port>", as the program's host settings take it.
    QString host() const;
    // Points the program's service, edition and affiliate hosts here.
    void pointProgramHere() const;
    // The child's process id; 0 when it is not running.
    qint64 processId() const { return m_process.processId(); }
    // The log lines so far whose request target starts with `path`.
    QStringList requestsTo(const QString& path);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    QString m_why;
    int m_port = 0;
};

} // namespace quorvel::test

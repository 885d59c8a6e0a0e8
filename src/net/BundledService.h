#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

class QTcpSocket;

namespace quorvel {

// Whether the program starts the service it ships with when nothing answers
// at `serviceHost`: only when that is the built-in host and names this
// machine. A host the user chose is never started for.
bool isBundledServiceHost(const QString& serviceHost, const QString& builtInHost);

// The local service the program ships with (quorvel-service), started when
// nothing answers at the service host and stopped with this object, as
// ./run.sh does for a build. It listens on the host's address and port and
// writes its log into `logFile`, anew at each start; with the live
// marketplace's keys in the environment it bridges to the live marketplace.
class BundledService : public QObject
{
    Q_OBJECT
public:
    // host: "address:port" (or "address", port 80). program: the service's
    // executable.
    BundledService(const QString& host, const QString& program, const QString& logFile, QObject* parent = nullptr);
    ~BundledService() override;

    // Asks the host; starts the service when nothing answers. Returns at
    // once; `settled` tells the outcome.
    void startIfNothingAnswers();
    bool running() const;
    // The started service's process id; 0 when none runs.
    qint64 processId() const { return m_process.processId(); }

    // The service's executable beside the running program.
    static QString programBesideThisOne();

signals:
    // The probe is over: `started` when this object started the service.
    void settled(bool started);

private:
    void start();
    void stop();

    QString m_address;
    quint16 m_port = 80;
    const QString m_program;
    const QString m_logFile;
    QTcpSocket* m_probe = nullptr;
    QProcess m_process;
};

} // namespace quorvel

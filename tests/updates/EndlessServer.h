#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace quorvel::test {

// A hostile HTTP server on 127.0.0.1, on a thread of its own so it keeps
// sending whatever the client's thread does: every path not given a fixed
// answer gets an endless body with the chosen status, with or without an
// announced length, as fast as the client takes it. Counts the body bytes
// that left it.
class EndlessServer
{
public:
    // announcedLength 0: none announced (the body ends only when the
    // connection does).
    explicit EndlessServer(int status, qint64 announcedLength = 0);
    ~EndlessServer();

    // `body` with status 200 for requests whose path ends with `pathEnd`.
    void answerFixed(const QString& pathEnd, const QByteArray& body);

    QString host() const;
    QString url(const QString& path) const;
    qint64 endlessBytesSent() const { return m_sent; }
    int requests() const { return m_requests; }

private:
    void listen();
    void serve(QTcpSocket* socket);

    QThread m_thread;
    QObject m_context;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    int m_status;
    qint64 m_announced;
    mutable QMutex m_lock;
    QHash<QString, QByteArray> m_fixed;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_requests{0};
};

} // namespace quorvel::test

/*
 * Serves HTTP from a private thread, giving fixed bodies to chosen path endings and a body without
 * end to other paths. The constructor blocks until listen() has run on that thread, so the port is
 * known before host() or url() can be called. After that the test's thread and the server share
 * m_fixed under m_lock, and the counters as atomics.
 */
#include "EndlessServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace quorvel::test {

namespace {

constexpr qint64 kPiece = 64 * 1024;
// The server writes on while less than this waits in its own socket buffer.
constexpr qint64 kQueued = 256 * 1024;

QByteArray head(int status, qint64 length)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Endless\r\nContent-Type: text/plain\r\n"
                      + "Connection: close\r\n";
    if (length > 0)
        text += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return text + "\r\n";
}

} // namespace

EndlessServer::EndlessServer(int status, qint64 announcedLength) : m_status(status), m_announced(announcedLength)
{
    // The server is made on its own thread, which serves it from then on.
    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
}

EndlessServer::~EndlessServer()
{
    // The server must be deleted on its own thread while the event loop still runs; its sockets
    // are its children and go with it.
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void EndlessServer::listen()
{
    m_server = new QTcpServer;
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

void EndlessServer::serve(QTcpSocket* socket)
{
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        // Taken before the new data is added, so a request arriving in parts is answered once,
        // when its blank line comes in, and later data is ignored.
        const bool answered = request->contains("\r\n\r\n");
        *request += socket->readAll();
        if (answered || !request->contains("\r\n\r\n"))
            return;
        ++m_requests;
        const QString path = QString::fromLatin1(request->split(' ').value(1)).section(QLatin1Char('?'), 0, 0);
        {
            QMutexLocker locked(&m_lock);
            for (auto fixed = m_fixed.cbegin(); fixed != m_fixed.cend(); ++fixed) {
                if (path.endsWith(fixed.key())) {
                    socket->write(head(200, fixed.value().size()) + fixed.value());
                    socket->disconnectFromHost();
                    return;
                }
            }
        }
        socket->write(head(m_status, m_announced));
        // Tops up the socket buffer, at first with four 64 KiB pieces, and runs again on
        // bytesWritten as the client reads. m_sent counts a piece when it is queued, so it can run
        // ahead of what the client has received.
        const auto pump = [this, socket] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueued) {
                socket->write(QByteArray(kPiece, 'x'));
                m_sent += kPiece;
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    });
}

void EndlessServer::answerFixed(const QString& pathEnd, const QByteArray& body)
{
    QMutexLocker locked(&m_lock);
    m_fixed.insert(pathEnd, body);
}

QString EndlessServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString EndlessServer::url(const QString& path) const
{
    return QStringLiteral("http://") + host() + path;
}

} // namespace quorvel::test

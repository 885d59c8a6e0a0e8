#include "GuardedTcpServer.h"

#include <QTcpSocket>
#include <memory>

namespace quorvel::service {

GuardedTcpServer::GuardedTcpServer(qint64 maxRequestBytes, QObject* parent)
    : QTcpServer(parent), m_maxRequestBytes(maxRequestBytes)
{
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto socket = std::make_unique<QTcpSocket>(this);
    if (!socket->setSocketDescriptor(descriptor))
        return;
    // Answers go out as header and body in separate writes; without this
    // the client's delayed acknowledgement holds each answer back ~40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Connected before the HTTP server's own reader, so this sees every
    // chunk first. Any answer written starts the count afresh.
    auto unanswered = std::make_shared<qint64>(0);
    QTcpSocket* raw = socket.get();
    connect(raw, &QTcpSocket::readyRead, raw, [raw, unanswered, limit = m_maxRequestBytes] {
        *unanswered += raw->bytesAvailable();
        if (*unanswered > limit)
            raw->abort();
    });
    connect(raw, &QTcpSocket::bytesWritten, raw, [unanswered] { *unanswered = 0; });
    addPendingConnection(socket.release());
}

} // namespace quorvel::service

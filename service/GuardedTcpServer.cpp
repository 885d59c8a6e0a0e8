#include "GuardedTcpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace quorvel::service {

namespace {

// What the guard knows of the request under way on one connection.
struct Watch
{
    qint64 unanswered = 0;
    QByteArray header; // until its blank line has come
    bool headerDone = false;
    bool closeAfterAnswer = false;
    bool idle = false; // between an answer and the next request
    QTimer* timer = nullptr;
};

bool asksToClose(const QByteArray& header)
{
    for (const QByteArray& line : header.split('\n')) {
        const int colon = int(line.indexOf(':'));
        if (colon > 0 && line.left(colon).trimmed().toLower() == "connection"
            && line.mid(colon + 1).toLower().contains("close"))
            return true;
    }
    return false;
}

} // namespace

GuardedTcpServer::GuardedTcpServer(Limits limits, QObject* parent) : QTcpServer(parent), m_limits(limits) { }

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto socket = std::make_unique<QTcpSocket>(this);
    if (!socket->setSocketDescriptor(descriptor))
        return;
    // Answers go out as header and body in separate writes; without this
    // the client's delayed acknowledgement holds each answer back ~40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QTcpSocket* raw = socket.get();
    auto watch = std::make_shared<Watch>();
    watch->timer = new QTimer(raw);
    watch->timer->setSingleShot(true);
    connect(watch->timer, &QTimer::timeout, raw, &QTcpSocket::abort);
    // A new connection owes its request at once.
    watch->timer->start(m_limits.headerMs);
    // Connected before the HTTP server's own reader, so this sees every
    // chunk first; it only looks, the server reads.
    connect(raw, &QTcpSocket::readyRead, raw, [raw, watch, limits = m_limits] {
        const QByteArray arrived = raw->peek(raw->bytesAvailable());
        watch->unanswered += arrived.size();
        if (watch->unanswered > limits.maxRequestBytes) {
            raw->abort();
            return;
        }
        if (watch->headerDone)
            return;
        if (watch->idle) {
            watch->idle = false;
            watch->timer->start(limits.headerMs);
        }
        // Only the new bytes and the three before them can end the header.
        const qsizetype from = std::max<qsizetype>(0, watch->header.size() - 3);
        watch->header += arrived;
        if (watch->header.indexOf("\r\n\r\n", from) < 0 && watch->header.indexOf("\n\n", from) < 0)
            return;
        // The request is the server's now; it answers by its own deadlines.
        watch->headerDone = true;
        watch->closeAfterAnswer = asksToClose(watch->header);
        watch->header.clear();
        watch->timer->stop();
    });
    connect(raw, &QTcpSocket::bytesWritten, raw, [raw, watch, limits = m_limits] {
        if (raw->bytesToWrite() > 0)
            return;
        // The answer went out whole: the next request starts afresh.
        watch->unanswered = 0;
        watch->headerDone = false;
        watch->header.clear();
        if (watch->closeAfterAnswer) {
            raw->disconnectFromHost();
            return;
        }
        watch->idle = true;
        watch->timer->start(limits.idleMs);
    });
    addPendingConnection(socket.release());
}

} // namespace quorvel::service

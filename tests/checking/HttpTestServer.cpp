/*
 * Runs two loopback servers inside the test's own event loop: one plays a web server whose answers
 * can be delayed, cut short or withheld, the other a forward proxy. Both take a new connection,
 * collect the request head through onRequestHead, note the request and then act on it, so a
 * connection carries one request. Nothing here blocks or starts a thread, so the test must let
 * events run for an answer to go out. Client sockets become children of their server object and go
 * away with it.
 */
#include "HttpTestServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace quorvel::test {

namespace {

const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");

// Collects a request head on the socket and calls `done` with it once.
void onRequestHead(QTcpSocket* socket, std::function<void(const RecordedRequest&, const QByteArray&)> done)
{
    // Shared because the lambda has to keep the bytes between readyRead signals: a head may arrive
    // in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, done] {
        if (buffer->contains(kEndOfHead))
            return; // already answered; one request per connection
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf(kEndOfHead);
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        const QList<QByteArray> lines = head.split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers << qMakePair(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
        }
        done(request, head);
    });
}

// Sends the body of a dripping answer a few bytes at a time, then hangs up.
void drip(QTcpSocket* socket, const Answer& answer)
{
    const bool chunked = answer.kind == Answer::Kind::DripChunked;
    QByteArray head = "HTTP/1.1 200 Test\r\nConnection: close\r\n";
    head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                    : "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    const int step = std::max(1, answer.dripStep);
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, step, chunked, body = answer.body] {
        // With a 5-byte body and a step of 2 the ticks send 2, 2 and 1 bytes; the last brings sent
        // to 5 and ends the answer. Chunk sizes are written in hexadecimal, so 16 bytes are
        // announced as "10".
        const QByteArray piece = body.mid(*sent, step);
        *sent += piece.size();
        if (chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        if (*sent < body.size())
            return;
        timer->stop();
        if (chunked)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    });
    timer->start(answer.dripIntervalMs);
}

QByteArray responseBytes(const Answer& answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Test\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    return out + "\r\n" + answer.body;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString RecordedRequest::path() const
{
    return QUrl(QString::fromLatin1(target)).path();
}

HttpTestServer::HttpTestServer() : m_server(new QTcpServer(this))
{
    // With no port given, the system picks a free one, so servers do not collide; port() tells
    // which it is.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

HttpTestServer::~HttpTestServer() = default;

quint16 HttpTestServer::port() const
{
    return m_server->serverPort();
}

QString HttpTestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString HttpTestServer::url(const QString& path) const
{
    return QStringLiteral("http://") + host() + path;
}

Answer HttpTestServer::answerFor(const RecordedRequest& request)
{
    // A queued answer is used once and goes before the handler, so a test can queue a few failures
    // and let the handler serve what follows.
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    if (m_handler)
        return m_handler(request);
    return Answer::failure(404);
}

void HttpTestServer::serve(QTcpSocket* socket)
{
    socket->setParent(this);
    onRequestHead(socket, [this, socket](const RecordedRequest& request, const QByteArray&) {
        // Noted before the answer is chosen, so a test can also see a request that gets stalled or
        // cut off.
        m_requests << request;
        const Answer answer = answerFor(request);
        switch (answer.kind) {
        case Answer::Kind::CloseAtOnce:
            socket->abort();
            break;
        case Answer::Kind::Stall:
            break; // keeps the connection open and says nothing
        case Answer::Kind::Truncated: {
            // Announces twice the body it sends, then hangs up.
            Answer longer = answer;
            // For "abc" the head announces 6 bytes and the last 3 are cut off, so the client gets
            // "abc" and then the end of the connection.
            longer.body += answer.body;
            const QByteArray bytes = responseBytes(longer);
            socket->write(bytes.left(bytes.size() - answer.body.size()));
            socket->disconnectFromHost();
            break;
        }
        case Answer::Kind::Drip:
        case Answer::Kind::DripChunked:
            drip(socket, answer);
            break;
        case Answer::Kind::Reply:
            socket->write(responseBytes(answer));
            socket->disconnectFromHost();
            break;
        }
    });
}

TestProxy::TestProxy() : m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            relay(socket);
    });
}

TestProxy::~TestProxy() = default;

quint16 TestProxy::port() const
{
    return m_server->serverPort();
}

void TestProxy::relay(QTcpSocket* client)
{
    client->setParent(this);
    onRequestHead(client, [this, client](const RecordedRequest& request, const QByteArray& head) {
        m_targets << request.target;
        const QUrl target(QString::fromLatin1(request.target));
        auto* upstream = new QTcpSocket(client);
        QByteArray forwarded = request.method + ' ' + target.path(QUrl::FullyEncoded).toLatin1();
        if (target.hasQuery())
            forwarded += '?' + target.query(QUrl::FullyEncoded).toLatin1();
        // The old head is taken from its first carriage return on, so the client's headers follow
        // the new request line unchanged. onRequestHead cut off the blank line, so it is put back.
        forwarded += " HTTP/1.1" + head.mid(head.indexOf('\r')) + kEndOfHead;
        connect(upstream, &QTcpSocket::connected, upstream, [upstream, forwarded] { upstream->write(forwarded); });
        connect(upstream, &QTcpSocket::readyRead, client, [upstream, client] { client->write(upstream->readAll()); });
        // Passes on what is still unread, then closes. A failed connection ends here as well, so
        // the client then sees a close without an answer, not an error page.
        const auto finish = [upstream, client] {
            client->write(upstream->readAll());
            client->disconnectFromHost();
        };
        connect(upstream, &QTcpSocket::disconnected, client, finish);
        connect(upstream, &QTcpSocket::errorOccurred, client, finish);
        upstream->connectToHost(target.host(), quint16(target.port(80)));
    });
}

quint16 unusedPort()
{
    QTcpServer probe;
    // The system assigns a port that is free; once the probe closes, nothing listens there and a
    // connection to it is refused.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace quorvel::test

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace quorvel::test {

// A request as it arrived.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // as on the request line (absolute through a proxy)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
    // The target's path without its query.
    QString path() const;
};

// How the server answers one request.
struct Answer
{
    enum class Kind { Reply, CloseAtOnce, Stall, Truncated, Drip, DripChunked };
    Kind kind = Kind::Reply;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int dripIntervalMs = 0;
    int dripStep = 1;

    static Answer ok(const QByteArray& body) { return {Kind::Reply, 200, body, {}}; }
    static Answer failure(int code) { return {Kind::Reply, code, QByteArrayLiteral("failure page"), {}}; }
    static Answer redirect(const QByteArray& location) { return {Kind::Reply, 302, {}, {{"Location", location}}}; }
    static Answer closeAtOnce() { return {Kind::CloseAtOnce, 0, {}, {}}; }
    static Answer stall() { return {Kind::Stall, 0, {}, {}}; }
    static Answer truncated(const QByteArray& part) { return {Kind::Truncated, 200, part, {}}; }
    // Announces the body's length (or, chunked, none), then sends `step`
    // bytes of it every `intervalMs`.
    static Answer drip(const QByteArray& body, int intervalMs, bool chunked, int step = 1)
    {
        return {chunked ? Kind::DripChunked : Kind::Drip, 200, body, {}, intervalMs, step};
    }
};

// A small HTTP/1.1 server on 127.0.0.1 inside the test. It answers every
// request with the next queued answer, or the handler's, or 404.
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    HttpTestServer();
    ~HttpTestServer() override;

    quint16 port() const;
    QString host() const; // "127.0.0.1:<port>"
    QString url(const QString& path) const;

    void enqueue(const Answer& answer) { m_queue << answer; }
    void setHandler(std::function<Answer(const RecordedRequest&)> handler) { m_handler = std::move(handler); }
    const QList<RecordedRequest>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    Answer answerFor(const RecordedRequest& request);

    QTcpServer* m_server;
    QList<Answer> m_queue;
    std::function<Answer(const RecordedRequest&)> m_handler;
    QList<RecordedRequest> m_requests;
};

// An HTTP proxy on 127.0.0.1 that relays each request to the host named in
// its absolute target and counts what it relayed.
class TestProxy : public QObject
{
    Q_OBJECT
public:
    TestProxy();
    ~TestProxy() override;

    quint16 port() const;
    const QList<QByteArray>& relayedTargets() const { return m_targets; }

private:
    void relay(QTcpSocket* client);

    QTcpServer* m_server;
    QList<QByteArray> m_targets;
};

// A port on 127.0.0.1 where nothing listens.
quint16 unusedPort();

} // namespace quorvel::test

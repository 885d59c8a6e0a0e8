#pragma once

// A hostile Redis for the tests and the fault benchmark: a proxy on a free
// loopback port in front of a real redis-server that passes every command
// through and can hold replies back (a slow link), drip them a byte at a
// time, or put a reply of its own in the place of the real one (a count
// that never grows, a string or an array announced as gigabytes and sent
// without end). It reads both directions with hiredis's own reader, so it
// knows which reply answers which command.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <hiredis/hiredis.h>
#include <memory>
#include <optional>

namespace quorvel::service::test {

// A reply of the proxy's own: `head` once, then `filler` repeated until
// `fillerBytes` went out (0: none), as fast as the client takes it.
struct ForgedReply
{
    QByteArray head;
    QByteArray filler;
    qint64 fillerBytes = 0;
};

class RespProxy final : public QTcpServer
{
public:
    using Command = QList<QByteArray>;

    // Each reply waits this long after Redis gave it.
    int delayMs = 0;
    // Replies go out one byte every this many ms (0: at once).
    int dripMs = 0;
    // A command for which this gives a reply has that reply instead of
    // Redis's own (the command still reaches Redis).
    std::function<std::optional<ForgedReply>(const Command&)> forge;

    // Commands the proxy passed on, by name (upper case).
    QList<QByteArray> seen;
    qint64 forgedBytesSent = 0;

    explicit RespProxy(quint16 redisPort) : m_redisPort(redisPort) { }

    quint16 start() { return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0; }
    QString address() const { return QStringLiteral("redis://127.0.0.1:%1").arg(serverPort()); }

    // Closes every client's link, as a Redis that went away would.
    void dropClients()
    {
        for (const QPointer<Link>& link : std::as_const(m_links)) {
            if (link)
                link->client->abort();
        }
    }

    // The count reply every counting command gets from a Redis that lies:
    // INCR answers 1, a script counting the day answers that it granted
    // one call and the day now holds one (a script putting a count back,
    // that it holds one).
    static std::optional<ForgedReply> countIsAlwaysOne(const Command& command)
    {
        const bool counts = command.size() > 1
                            && std::any_of(command.cbegin() + 1, command.cend(),
                                           [](const QByteArray& part) { return part.startsWith("quorvel:calls:"); });
        if (!counts)
            return std::nullopt;
        const QByteArray name = command.first().toUpper();
        const bool grants = std::any_of(command.cbegin(), command.cend(),
                                        [](const QByteArray& part) { return part.contains("return {"); });
        if (name == "EVAL" && grants)
            return ForgedReply{"*3\r\n:1\r\n:1\r\n:0\r\n", {}, 0};
        return ForgedReply{":1\r\n", {}, 0};
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* link = new Link(this);
        link->client->setSocketDescriptor(descriptor);
        link->redis->connectToHost(QHostAddress::LocalHost, m_redisPort);
        m_links.append(link);
        QObject::connect(link->client, &QTcpSocket::readyRead, link, [this, link] { fromClient(*link); });
        QObject::connect(link->redis, &QTcpSocket::readyRead, link, [this, link] { fromRedis(*link); });
        for (QTcpSocket* side : {link->client, link->redis})
            QObject::connect(side, &QTcpSocket::disconnected, link, [link] {
                link->client->abort();
                link->redis->abort();
                link->deleteLater();
            });
        QObject::connect(link->client, &QTcpSocket::bytesWritten, link, [this, link] { pump(*link); });
    }

private:
    struct Pending
    {
        qint64 dueMs;
        QByteArray bytes;
        std::optional<ForgedReply> forged;
    };

    struct Link : QObject
    {
        explicit Link(QObject* parent)
            : QObject(parent)
            , client(new QTcpSocket(this))
            , redis(new QTcpSocket(this))
            , commands(redisReaderCreate())
            , replies(redisReaderCreate())
            , timer(new QTimer(this))
        {
            started.start();
            timer->setSingleShot(true);
        }
        ~Link() override
        {
            redisReaderFree(commands);
            redisReaderFree(replies);
        }
        QTcpSocket* client;
        QTcpSocket* redis;
        redisReader* commands;
        redisReader* replies;
        QTimer* timer;
        QElapsedTimer started;
        std::deque<std::optional<ForgedReply>> forgedFor; // per command sent, in order
        std::deque<Pending> outgoing;
        qint64 fillerLeft = 0;
        QByteArray filler;
    };

    static QByteArray serialized(const redisReply* reply)
    {
        switch (reply->type) {
        case REDIS_REPLY_STATUS:
            return '+' + QByteArray(reply->str, qsizetype(reply->len)) + "\r\n";
        case REDIS_REPLY_ERROR:
            return '-' + QByteArray(reply->str, qsizetype(reply->len)) + "\r\n";
        case REDIS_REPLY_INTEGER:
            return ':' + QByteArray::number(reply->integer) + "\r\n";
        case REDIS_REPLY_NIL:
            return "$-1\r\n";
        case REDIS_REPLY_STRING:
            return '$' + QByteArray::number(qlonglong(reply->len)) + "\r\n"
                   + QByteArray(reply->str, qsizetype(reply->len)) + "\r\n";
        default: {
            QByteArray out = '*' + QByteArray::number(qlonglong(reply->elements)) + "\r\n";
            for (size_t i = 0; i < reply->elements; ++i)
                out += serialized(reply->element[i]);
            return out;
        }
        }
    }

    void fromClient(Link& link)
    {
        const QByteArray bytes = link.client->readAll();
        redisReaderFeed(link.commands, bytes.constData(), size_t(bytes.size()));
        void* raw = nullptr;
        while (redisReaderGetReply(link.commands, &raw) == REDIS_OK && raw) {
            auto* command = static_cast<redisReply*>(raw);
            Command parts;
            for (size_t i = 0; i < command->elements; ++i)
                parts.append(QByteArray(command->element[i]->str, qsizetype(command->element[i]->len)));
            freeReplyObject(command);
            raw = nullptr;
            if (!parts.isEmpty())
                seen.append(parts.first().toUpper());
            link.forgedFor.push_back(forge ? forge(parts) : std::nullopt);
        }
        link.redis->write(bytes);
    }

    void fromRedis(Link& link)
    {
        const QByteArray bytes = link.redis->readAll();
        redisReaderFeed(link.replies, bytes.constData(), size_t(bytes.size()));
        void* raw = nullptr;
        while (redisReaderGetReply(link.replies, &raw) == REDIS_OK && raw) {
            auto* reply = static_cast<redisReply*>(raw);
            std::optional<ForgedReply> forged;
            if (!link.forgedFor.empty()) {
                forged = link.forgedFor.front();
                link.forgedFor.pop_front();
            }
            link.outgoing.push_back(
                {link.started.elapsed() + delayMs, forged ? QByteArray() : serialized(reply), forged});
            freeReplyObject(reply);
            raw = nullptr;
        }
        pump(link);
    }

    // Sends what is due, keeping the order of the replies.
    void pump(Link& link)
    {
        // A forged endless reply goes out as the client takes it.
        while (link.fillerLeft > 0 && link.client->bytesToWrite() < 256 * 1024) {
            const qint64 piece = std::min<qint64>(link.fillerLeft, 64 * 1024);
            QByteArray chunk;
            while (chunk.size() < piece)
                chunk += link.filler;
            chunk.truncate(piece);
            link.client->write(chunk);
            link.fillerLeft -= piece;
            forgedBytesSent += piece;
        }
        if (link.fillerLeft > 0)
            return;
        while (!link.outgoing.empty()) {
            Pending& next = link.outgoing.front();
            const qint64 waitMs = next.dueMs - link.started.elapsed();
            if (waitMs > 0) {
                armTimer(link, int(waitMs));
                return;
            }
            if (next.forged) {
                next.bytes = next.forged->head;
                link.filler = next.forged->filler;
                link.fillerLeft = next.forged->filler.isEmpty() ? 0 : next.forged->fillerBytes;
                forgedBytesSent += next.bytes.size();
                next.forged.reset();
            }
            if (dripMs > 0) {
                if (next.bytes.isEmpty()) {
                    link.outgoing.pop_front();
                    continue;
                }
                link.client->write(next.bytes.left(1));
                next.bytes.remove(0, 1);
                next.dueMs = link.started.elapsed() + dripMs;
                continue;
            }
            link.client->write(next.bytes);
            link.outgoing.pop_front();
            if (link.fillerLeft > 0) {
                pump(link);
                return;
            }
        }
    }

    void armTimer(Link& link, int waitMs)
    {
        link.timer->disconnect();
        QObject::connect(link.timer, &QTimer::timeout, &link, [this, &link] { pump(link); });
        link.timer->start(waitMs);
    }

    quint16 m_redisPort;
    QList<QPointer<Link>> m_links;
};

} // namespace quorvel::service::test

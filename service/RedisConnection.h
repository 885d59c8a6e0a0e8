#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct redisContext;
struct redisReply;

namespace quorvel::service {

// Where the shared state lives: redis://HOST:PORT[/DB], and the password
// given apart from the address.
struct RedisAddress
{
    QString host;
    quint16 port = 6379;
    int database = 0;
    QByteArray password;

    // HOST:PORT/DB, for log lines (never the password).
    QString text() const;
};

// Reads "redis://HOST[:PORT][/DB]". An address holding a password is
// refused: a password on the command line would be seen by every user of
// the machine.
std::optional<RedisAddress> parseRedisAddress(const QString& text, QString* error);

inline const QString kRedisPasswordVariable = QStringLiteral("QUORVEL_SHARED_STATE_PASSWORD");

// The Redis password: the first line of the file when one is named (it must
// be readable by its owner alone), else the environment variable; empty for
// none. A failure names the file, never the password.
std::optional<QByteArray> loadRedisPassword(const QString& file, const QProcessEnvironment& environment,
                                            QString* error);

// One blocking link to Redis in which every step, connecting included, ends
// within the time-out, so a slow or vanished Redis holds the caller for no
// longer than that.
class RedisConnection
{
public:
    struct ReplyDeleter
    {
        void operator()(redisReply* reply) const;
    };
    struct ContextDeleter
    {
        void operator()(redisContext* context) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;
    using Command = QList<QByteArray>;

    RedisConnection(RedisAddress address, int timeoutMs);

    // Connects, signs in and picks the database.
    bool open(QString* error);
    bool isOpen() const { return bool(m_context); }
    void close() { m_context.reset(); }

    // Sends the commands in one round trip and reads their replies in
    // order. A broken link, a time-out or an error reply gives nothing and
    // closes the link, so no late reply is ever read as another's.
    std::optional<std::vector<Reply>> run(const QList<Command>& commands, QString* error);

    const RedisAddress& address() const { return m_address; }
    // Whether the last failure was the server closing the link (it
    // restarted, or dropped an idle client): a new link may well work.
    bool closedByServer() const { return m_closedByServer; }

private:
    RedisAddress m_address;
    int m_timeoutMs;
    std::unique_ptr<redisContext, ContextDeleter> m_context;
    bool m_closedByServer = false;
};

} // namespace quorvel::service

#include "RedisConnection.h"

#include "PrivateFile.h"

#include <QUrl>
#include <cerrno>
#include <hiredis/hiredis.h>

namespace quorvel::service {

namespace {

timeval interval(int ms)
{
    return {ms / 1000, (ms % 1000) * 1000};
}

} // namespace

QString RedisAddress::text() const
{
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

std::optional<RedisAddress> parseRedisAddress(const QString& text, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    if (!url.isValid() || url.scheme() != QLatin1String("redis") || url.host().isEmpty())
        return fail(QStringLiteral("--shared-state must be an address redis://HOST:PORT[/DB]."));
    if (!url.userInfo().isEmpty())
        return fail(QStringLiteral("--shared-state must not hold a password: give it in --shared-state-password-file "
                                   "or the environment."));
    if (url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("--shared-state must be an address redis://HOST:PORT[/DB]."));
    RedisAddress address;
    address.host = url.host();
    const int port = url.port(6379);
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("--shared-state must name a port from 1 to 65535."));
    address.port = quint16(port);
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (!path.isEmpty()) {
        bool ok = false;
        address.database = path.toInt(&ok);
        if (!ok || address.database < 0 || address.database > 15)
            return fail(QStringLiteral("--shared-state must name a database from 0 to 15."));
    }
    return address;
}

std::optional<QByteArray> loadRedisPassword(const QString& file, const QProcessEnvironment& environment, QString* error)
{
    if (file.isEmpty())
        return environment.value(kRedisPasswordVariable).toUtf8();
    const std::optional<QByteArray> text = readPrivateFile(file, QStringLiteral("password file"), 4096, error);
    if (!text)
        return std::nullopt;
    const QByteArray password = text->split('\n').constFirst().trimmed();
    if (password.isEmpty()) {
        *error = QStringLiteral("the password file %1 is empty").arg(file);
        return std::nullopt;
    }
    return password;
}

void RedisConnection::ReplyDeleter::operator()(redisReply* reply) const
{
    freeReplyObject(reply);
}

void RedisConnection::ContextDeleter::operator()(redisContext* context) const
{
    redisFree(context);
}

RedisConnection::RedisConnection(RedisAddress address, int timeoutMs)
    : m_address(std::move(address)), m_timeoutMs(timeoutMs)
{
}

bool RedisConnection::open(QString* error)
{
    close();
    const QByteArray host = m_address.host.toUtf8();
    std::unique_ptr<redisContext, ContextDeleter> context(
        redisConnectWithTimeout(host.constData(), m_address.port, interval(m_timeoutMs)));
    if (!context) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    if (context->err || redisSetTimeout(context.get(), interval(m_timeoutMs)) != REDIS_OK) {
        *error = QString::fromLocal8Bit(context->errstr);
        return false;
    }
    m_context = std::move(context);
    QList<Command> signIn;
    if (!m_address.password.isEmpty())
        signIn.append({QByteArrayLiteral("AUTH"), m_address.password});
    if (m_address.database != 0)
        signIn.append({QByteArrayLiteral("SELECT"), QByteArray::number(m_address.database)});
    return signIn.isEmpty() || run(signIn, error).has_value();
}

std::optional<std::vector<RedisConnection::Reply>> RedisConnection::run(const QList<Command>& commands, QString* error)
{
    if (!m_context) {
        *error = QStringLiteral("not connected");
        return std::nullopt;
    }
    for (const Command& command : commands) {
        std::vector<const char*> parts;
        std::vector<size_t> sizes;
        for (const QByteArray& part : command) {
            parts.push_back(part.constData());
            sizes.push_back(size_t(part.size()));
        }
        redisAppendCommandArgv(m_context.get(), int(parts.size()), parts.data(), sizes.data());
    }
    std::vector<Reply> replies;
    replies.reserve(size_t(commands.size()));
    m_closedByServer = false;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(m_context.get(), &raw) != REDIS_OK || !raw) {
            const int lost = errno;
            m_closedByServer = m_context->err == REDIS_ERR_EOF
                               || (m_context->err == REDIS_ERR_IO && (lost == EPIPE || lost == ECONNRESET));
            *error = m_context->err ? QString::fromLocal8Bit(m_context->errstr) : QStringLiteral("no reply");
            close();
            return std::nullopt;
        }
        Reply reply(static_cast<redisReply*>(raw));
        if (reply->type == REDIS_REPLY_ERROR) {
            // The server's own words, which never repeat the password.
            *error = QString::fromUtf8(reply->str, qsizetype(reply->len)).left(200);
            close();
            return std::nullopt;
        }
        replies.push_back(std::move(reply));
    }
    return replies;
}

} // namespace quorvel::service

/*
 * Talks to Redis over one TCP or TLS link, opened when a step finds none. run() queues a step, a
 * group of commands with one callback, and sends its bytes; readReplies() gives incoming replies
 * to the oldest step, since Redis answers in the order it was asked. So m_steps must keep the
 * order in which commands are written. A timer watches the deadlines. close() drops the socket and
 * fails the waiting steps, and the next run() opens a new link.
 */
#include "RedisConnection.h"

#include "PrivateFile.h"
#include "RedisReplyReader.h"

#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>
#include <utility>

namespace quorvel::service {

namespace {

// What the link reads at a time.
constexpr qint64 kReadPieceBytes = 64 * 1024;
// How often the deadlines of the waiting steps are looked at.
constexpr int kWatchMs = 10;

// QHostAddress does not resolve names, so any name but localhost gives a null address and counts
// as another machine, even one that would resolve to 127.0.0.1.
bool isLoopback(const QString& host)
{
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

// An array of strings in the Redis protocol, each preceded by its size in bytes, so a part may
// hold blanks, line ends or binary data. SELECT 3 becomes *2, $6, SELECT, $1 and 3, each ended by
// CR LF.
void appendCommand(QByteArray& out, const RedisConnection::Command& command)
{
    out += '*' + QByteArray::number(command.size()) + "\r\n";
    for (const QByteArray& part : command)
        out += '$' + QByteArray::number(part.size()) + "\r\n" + part + "\r\n";
}

RedisFailure failure(RedisFailure::Kind kind, QString reason)
{
    return {kind, std::move(reason)};
}

} // namespace

QString RedisAddress::text() const
{
    return QStringLiteral("%1://%2:%3/%4").arg(tls ? "rediss" : "redis", host).arg(port).arg(database);
}

std::optional<RedisAddress> parseRedisAddress(const QString& text, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    const QString form = QStringLiteral("--shared-state must be an address redis://HOST:PORT[/DB] or "
                                        "rediss://HOST:PORT[/DB] (TLS).");
    const bool tls = url.scheme() == QLatin1String("rediss");
    if (!url.isValid() || (!tls && url.scheme() != QLatin1String("redis")) || url.host().isEmpty())
        return fail(form);
    if (!url.userInfo().isEmpty())
        return fail(QStringLiteral("--shared-state must not hold a password: give it in --shared-state-password-file "
                                   "or the environment."));
    if (url.hasQuery() || url.hasFragment())
        return fail(form);
    // Password and certificate files are not part of the text and remain to be set on the result.
    RedisAddress address;
    address.host = url.host();
    address.tls = tls;
    if (!tls && !isLoopback(address.host))
        return fail(QStringLiteral("--shared-state: a Redis on another machine is reached over TLS only "
                                   "(rediss://%1...), so that no password or token crosses the network in the clear.")
                        .arg(address.host));
    // Without a port 6379 is taken; an explicit 0 is not replaced by it and is refused below.
    const int port = url.port(6379);
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("--shared-state must name a port from 1 to 65535."));
    address.port = quint16(port);
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // "/3" gives database 3; no path or a lone "/" keeps the default of the address.
    if (!path.isEmpty()) {
        bool ok = false;
        address.database = path.toInt(&ok);
        if (!ok || address.database < 0 || address.database > 15)
            return fail(QStringLiteral("--shared-state must name a database from 0 to 15."));
    }
    return address;
}

// Without a file the environment variable counts, and if that is unset the password is empty,
// which is no error: open() then sends no AUTH. A named file must hold a password on its first
// line; blanks around it are cut off.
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

std::optional<QSslConfiguration> redisTlsConfiguration(const RedisAddress& address, QString* error)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (!address.caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(address.caFile);
        if (authorities.isEmpty()) {
            *error = QStringLiteral("no certificate could be read from %1").arg(address.caFile);
            return std::nullopt;
        }
        // These replace the default authorities instead of adding to them.
        configuration.setCaCertificates(authorities);
    }
    if (address.certificateFile.isEmpty() != address.keyFile.isEmpty()) {
        *error = QStringLiteral("--shared-state-cert and --shared-state-key go together");
        return std::nullopt;
    }
    if (!address.certificateFile.isEmpty()) {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(address.certificateFile);
        const std::optional<QByteArray> keyText = readPrivateFile(address.keyFile, QStringLiteral("key file"),
                                                                  64 * 1024, error);
        if (!keyText)
            return std::nullopt;
        // QSslKey has to be told the algorithm. A text that is no RSA key gives a null key and is
        // tried again as EC; other kinds end in the error below.
        QSslKey key(*keyText, QSsl::Rsa);
        if (key.isNull())
            key = QSslKey(*keyText, QSsl::Ec);
        if (own.isEmpty() || key.isNull()) {
            *error = QStringLiteral("the certificate %1 or its key %2 could not be read")
                         .arg(address.certificateFile, address.keyFile);
            return std::nullopt;
        }
        configuration.setLocalCertificate(own.first());
        configuration.setPrivateKey(key);
    }
    return configuration;
}

RedisConnection::RedisConnection(RedisAddress address, Settings settings, QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_settings(settings)
{
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &RedisConnection::checkDeadlines);
}

RedisConnection::~RedisConnection()
{
    // Nobody is told any more: the owners are going too.
    for (Step& step : m_steps)
        step.done = nullptr;
    // Closing the socket can still emit signals, which must not reach close() while this object is
    // being destroyed.
    if (m_socket)
        m_socket->disconnect(this);
}

// Starts connecting; commands gather in m_unsent until connected() runs. run() calls this before
// it queues its own step, so signing in gets the front of m_steps.
void RedisConnection::open()
{
    m_socket = std::make_unique<QSslSocket>();
    m_reader = std::make_unique<RedisReplyReader>(m_settings.replyByteCap, m_settings.replyElementCap);
    m_ready = false;
    m_unsent.clear();
    m_openedAt.start();
    QSslSocket* socket = m_socket.get();
    // The library's buffer holds no more than a piece at a time beyond what
    // is read here.
    socket->setReadBufferSize(kReadPieceBytes);
    connect(socket, &QSslSocket::readyRead, this, &RedisConnection::readReplies);
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] {
        QString why = socket->errorString();
        if (!socket->sslHandshakeErrors().isEmpty())
            why = socket->sslHandshakeErrors().constFirst().errorString();
        close(failure(RedisFailure::Kind::Unreachable, why));
    });
    connect(socket, &QSslSocket::disconnected, this,
            [this] { close(failure(RedisFailure::Kind::Unreachable, QStringLiteral("Redis closed the link"))); });
    if (m_address.tls) {
        QString error;
        const std::optional<QSslConfiguration> configuration = redisTlsConfiguration(m_address, &error);
        if (!configuration) {
            // This leaves m_socket empty, by which run() sees that opening failed.
            close(failure(RedisFailure::Kind::Unreachable, error));
            return;
        }
        socket->setSslConfiguration(*configuration);
        connect(socket, &QSslSocket::encrypted, this, &RedisConnection::connected);
        socket->connectToHostEncrypted(m_address.host, m_address.port);
    } else {
        connect(socket, &QSslSocket::connected, this, &RedisConnection::connected);
        socket->connectToHost(m_address.host, m_address.port);
    }
    // Signing in goes first on the link; the steps sent meanwhile wait
    // behind it, and a refusal closes the link with them.
    QList<Command> signIn;
    if (!m_address.password.isEmpty())
        signIn.append({QByteArrayLiteral("AUTH"), m_address.password});
    // A new link starts in database 0, so only the others need SELECT.
    if (m_address.database != 0)
        signIn.append({QByteArrayLiteral("SELECT"), QByteArray::number(m_address.database)});
    if (!signIn.isEmpty())
        signInFirst(signIn);
    if (m_opened)
        m_opened();
}

// Queues signing in without the checks of run(), so a full queue cannot refuse it. A password and
// database 3 make one step of two commands that expects two replies. The deadline starts here and
// so covers connecting too.
void RedisConnection::signInFirst(const QList<Command>& signIn)
{
    Step step;
    step.expected = signIn.size();
    step.deadline = QDeadlineTimer(m_settings.connectMs);
    step.replyCap = 4096;
    step.sent.start();
    step.done = [this](const Replies*, const RedisFailure* failed) {
        // No answer to signing in is a link that does not answer.
        const RedisFailure::Kind kind = failed && failed->kind == RedisFailure::Kind::TimedOut
                                            ? RedisFailure::Kind::Stalled
                                        : failed ? failed->kind
                                                 : RedisFailure::Kind::Refused;
        // If close() is what failed this step, this second call finds neither socket nor steps
        // left.
        if (failed)
            close(failure(kind, QStringLiteral("signing in failed: ") + failed->reason));
    };
    m_steps.push_back(std::move(step));
    send(signIn);
    if (!m_watch.isActive())
        m_watch.start();
}

// With TLS this runs only after the handshake. The gathered bytes go out in the order they were
// added, signing in first.
void RedisConnection::connected()
{
    m_ready = true;
    if (!m_unsent.isEmpty())
        m_socket->write(std::exchange(m_unsent, {}));
}

void RedisConnection::send(const QList<Command>& commands)
{
    QByteArray bytes;
    for (const Command& command : commands)
        appendCommand(bytes, command);
    if (m_ready)
        m_socket->write(bytes);
    else
        m_unsent += bytes;
}

// The callback may run before this returns: for no commands, an expired deadline, a full queue or
// a link that cannot be opened. Later it gets the replies or a failure, and nothing if the
// connection is destroyed first.
void RedisConnection::run(const QList<Command>& commands, QDeadlineTimer deadline, Done done, qint64 replyCap)
{
    if (commands.isEmpty()) {
        const Replies none;
        done(&none, nullptr);
        return;
    }
    if (deadline.hasExpired()) {
        const RedisFailure late = failure(RedisFailure::Kind::TimedOut, QStringLiteral("no time left for Redis"));
        done(nullptr, &late);
        return;
    }
    // Steps that timed out still count here until their replies have come.
    if (qsizetype(m_steps.size()) >= m_settings.mostWaiting) {
        const RedisFailure busy = failure(RedisFailure::Kind::Overloaded,
                                          QStringLiteral("%1 steps waiting already").arg(m_steps.size()));
        done(nullptr, &busy);
        return;
    }
    if (!m_socket)
        open();
    if (!m_socket) {
        const RedisFailure gone = failure(RedisFailure::Kind::Unreachable, QStringLiteral("no link"));
        done(nullptr, &gone);
        return;
    }
    Step step;
    step.expected = commands.size();
    step.deadline = deadline;
    step.replyCap = replyCap > 0 ? replyCap : m_settings.replyByteCap;
    step.sent.start();
    step.done = std::move(done);
    m_steps.push_back(std::move(step));
    // The new step may be at the front, and then its own cap applies.
    limitNextReply();
    send(commands);
    if (!m_watch.isActive())
        m_watch.start();
}

// Taking the callback out first means a step is told at most once, and one already told of its
// deadline is passed over. A failure passed in outranks an error reply.
void RedisConnection::finish(Step& step, const RedisFailure* failed)
{
    const Done done = std::exchange(step.done, nullptr);
    if (!done)
        return;
    if (failed)
        done(nullptr, failed);
    else if (step.error)
        done(nullptr, &*step.error);
    else
        done(&step.replies, nullptr);
}

void RedisConnection::readReplies()
{
    QSslSocket* socket = m_socket.get();
    // A callback may close the link and open another through run(). The old socket lives until the
    // event loop deletes it, so the new one cannot have the same address and the comparison tells
    // them apart.
    while (socket && socket == m_socket.get() && socket->bytesAvailable() > 0) {
        limitNextReply();
        const QByteArray piece = socket->read(kReadPieceBytes);
        if (!m_reader->feed(piece.constData(), piece.size())) {
            close(failure(RedisFailure::Kind::Malformed, m_reader->failure()));
            return;
        }
        while (socket == m_socket.get()) {
            limitNextReply();
            std::optional<RedisValue> reply = m_reader->next();
            if (!reply) {
                // No reply and no failure text means the rest has not arrived yet.
                if (!m_reader->failure().isEmpty()) {
                    close(failure(RedisFailure::Kind::Malformed, m_reader->failure()));
                    return;
                }
                break;
            }
            if (m_steps.empty()) {
                close(failure(RedisFailure::Kind::Malformed, QStringLiteral("a reply nothing asked for")));
                return;
            }
            Step& step = m_steps.front();
            // The first error decides the outcome, but the step still collects all its replies;
            // ending early would hand the remaining ones to the next step.
            if (reply->kind == RedisValue::Kind::Error && !step.error)
                step.error = failure(RedisFailure::Kind::Refused, QString::fromUtf8(reply->text.left(200)));
            step.replies.push_back(std::move(*reply));
            if (qsizetype(step.replies.size()) < step.expected)
                continue;
            // Moved out and removed before the callback, which may change m_steps through run() or
            // close().
            Step done = std::move(step);
            m_steps.pop_front();
            finish(done, nullptr);
        }
    }
}

void RedisConnection::limitNextReply()
{
    if (m_reader)
        m_reader->limitNextReply(m_steps.empty() ? m_settings.replyByteCap : m_steps.front().replyCap);
}

// Runs every kWatchMs, so a deadline is noticed about 10 ms late at worst while the event loop is
// free.
void RedisConnection::checkDeadlines()
{
    if (m_steps.empty()) {
        m_watch.stop();
        return;
    }
    if (m_socket && !m_ready && m_openedAt.hasExpired(m_settings.connectMs)) {
        close(
            failure(RedisFailure::Kind::Unreachable, QStringLiteral("no link within %1 ms").arg(m_settings.connectMs)));
        return;
    }
    // Steps past their own deadline are told so now; their replies, when
    // they come, are read and dropped.
    std::vector<Done> late;
    // Callbacks are gathered first, since one that calls run() would change m_steps during the
    // walk. The steps stay queued without them: if a late step of two commands is followed by a
    // step of one, the first two replies are dropped and the third reaches the right step.
    for (Step& step : m_steps) {
        if (step.done && step.deadline.hasExpired())
            late.push_back(std::exchange(step.done, nullptr));
    }
    // Taken before the callbacks run, because afterwards m_steps may be empty.
    const bool stalled = m_steps.front().sent.hasExpired(m_settings.stallMs);
    const QString why = QStringLiteral("no reply within %1 ms").arg(m_settings.stallMs);
    const RedisFailure timedOut = failure(RedisFailure::Kind::TimedOut, why);
    for (const Done& done : late)
        done(nullptr, &timedOut);
    // Everything behind the oldest step waits at least as long.
    if (stalled)
        close(failure(RedisFailure::Kind::Stalled, why));
}

void RedisConnection::close(const RedisFailure& reason)
{
    if (m_socket) {
        QSslSocket* socket = m_socket.release();
        // Without this, abort() could bring close() in again through disconnected. Deletion is put
        // off because one of the socket's own signals may be running.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_ready = false;
    m_unsent.clear();
    // Link and queue are reset before the first callback, so one that calls run() gets a new link,
    // and its step is not failed by this loop.
    std::deque<Step> failed = std::exchange(m_steps, {});
    m_watch.stop();
    for (Step& step : failed)
        finish(step, &reason);
    // The steps that ran out of their own time before are not told again.
    if (reason.kind == RedisFailure::Kind::Stalled && m_stalled)
        m_stalled(reason);
}

} // namespace quorvel::service

#pragma once

#include "RedisValue.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSslSocket;

namespace quorvel::service {

class RedisReplyReader;

// Where the shared state lives: redis://HOST:PORT[/DB] in the clear (this
// machine only), rediss://HOST:PORT[/DB] over TLS with the server's
// certificate checked; the password and the files are given apart from
// the address.
struct RedisAddress
{
    QString host;
    quint16 port = 6379;
    int database = 0;
    QByteArray password;
    bool tls = false;
    // TLS: the certificates that may have signed the server's (empty: the
    // system's), and this instance's own certificate and key when the
    // server asks for one.
    QString caFile;
    QString certificateFile;
    QString keyFile;

    // rediss://HOST:PORT/DB, for log lines (never the password).
    QString text() const;
};

// Reads "redis://HOST[:PORT][/DB]" or "rediss://...". An address holding a
// password is refused (a password on the command line would be seen by
// every user of the machine), and so is a plain address of another
// machine: the password and the shared answers would cross the network in
// the clear.
std::optional<RedisAddress> parseRedisAddress(const QString& text, QString* error);

inline const QString kRedisPasswordVariable = QStringLiteral("QUORVEL_SHARED_STATE_PASSWORD");

// The Redis password: the first line of the file when one is named (it must
// be readable by its owner alone), else the environment variable; empty for
// none. A failure names the file, never the password.
std::optional<QByteArray> loadRedisPassword(const QString& file, const QProcessEnvironment& environment,
                                            QString* error);

// The TLS settings of a rediss:// link: the server's certificate checked
// against the given authorities (or the system's), this instance's own
// certificate when one is given. Nothing, with the reason, when a file
// cannot be read.
std::optional<QSslConfiguration> redisTlsConfiguration(const RedisAddress& address, QString* error);

// Why a step with Redis gave no replies.
struct RedisFailure
{
    enum class Kind {
        Unreachable, // no link, or the link broke
        TimedOut, // no whole reply by the step's own deadline
        Stalled, // the link gave no reply for too long: taken for dead
        Refused, // Redis answered with an error (full, not signed in, ...)
        Malformed, // a reply that cannot be read, or larger than allowed
        Overloaded, // too many steps waiting already
    };
    Kind kind = Kind::Unreachable;
    QString reason; // never holds the password
};

// One link to Redis that never blocks: commands go out pipelined on the
// event loop, and each step (a batch of commands) gets its replies or its
// failure by its own deadline, never later. A link whose oldest step waits
// longer than the stall limit, which sends a reply larger than the cap, or
// that breaks, is closed with every step on it failed; the next step opens
// a new one. Every reply is bounded as it arrives (RedisReplyReader).
class RedisConnection final : public QObject
{
    Q_OBJECT

public:
    using Command = QList<QByteArray>;
    using Replies = std::vector<RedisValue>;
    // Exactly one of the two is set.
    using Done = std::function<void(const Replies* replies, const RedisFailure* failure)>;

    struct Settings
    {
        // Longest wait for the link to be open and signed in.
        int connectMs = 250;
        // A link whose oldest step has waited this long is taken for dead.
        int stallMs = 250;
        qint64 replyByteCap = 9LL * 1024 * 1024;
        qint64 replyElementCap = 100000;
        // Steps waiting on one link at once; more are refused at once.
        int mostWaiting = 10000;
    };

    RedisConnection(RedisAddress address, Settings settings, QObject* parent = nullptr);
    ~RedisConnection() override;

    // Sends the commands; `done` comes once, by the deadline (at once when
    // the step is refused before it is sent). Each reply may hold up to
    // `replyCap` bytes (0: the settings' cap).
    void run(const QList<Command>& commands, QDeadlineTimer deadline, Done done, qint64 replyCap = 0);

    // Closes the link; the steps on it fail with `reason`.
    void close(const RedisFailure& reason);

    // Told when the link is given up as stalled, even when no step waiting
    // on it is left to tell (they ran out of their own time before).
    void setStalledSink(std::function<void(const RedisFailure&)> sink) { m_stalled = std::move(sink); }
    // Told as a new link opens, after signing in is sent: steps sent now go
    // first on it.
    void setOpenedSink(std::function<void()> sink) { m_opened = std::move(sink); }
    const RedisAddress& address() const { return m_address; }

private:
    struct Step
    {
        qsizetype expected = 0;
        Replies replies;
        std::optional<RedisFailure> error; // the first error reply
        QDeadlineTimer deadline;
        qint64 replyCap = 0;
        QElapsedTimer sent;
        Done done; // emptied once told
    };

    void open();
    void signInFirst(const QList<Command>& signIn);
    void connected();
    void readReplies();
    void checkDeadlines();
    void finish(Step& step, const RedisFailure* failure);
    void send(const QList<Command>& commands);
    // The reply read next belongs to the oldest step: its cap applies.
    void limitNextReply();

    RedisAddress m_address;
    Settings m_settings;
    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<RedisReplyReader> m_reader;
    bool m_ready = false; // connected (and encrypted)
    QElapsedTimer m_openedAt;
    QByteArray m_unsent; // written once the link is ready
    std::deque<Step> m_steps;
    QTimer m_watch;
    std::function<void(const RedisFailure&)> m_stalled;
    std::function<void()> m_opened;
};

} // namespace quorvel::service

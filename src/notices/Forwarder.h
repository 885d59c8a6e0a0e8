#pragma once

#include "notices/FailureThrottle.h"
#include "notices/ForwardRequest.h"
#include "notices/NoticeSettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>

class QNetworkAccessManager;

namespace quorvel {

// Forwards new items to the web address by an HTTP POST, in the format of
// its service (see ForwardRequest.h), and/or to a command as the JSON
// document on its standard input. Both run in the background on the calling
// thread's event loop and return at once; at most kMaxRunning run at a time,
// the rest wait their turn (past kMaxWaiting a forward fails at once). Each
// has the settings' time limit from its start, after which the request is
// aborted, or the command and every process it started (its process group)
// are ended. The answer's body is read bounded as it arrives and dropped;
// the command is started without a shell, its output dropped.
//
// Neither the address nor the command's arguments reach the log: a failure
// names the address's host or the program only.
class Forwarder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 4;
    static constexpr int kMaxWaiting = 64;

    explicit Forwarder(QObject* parent = nullptr);
    // Ends the commands still running, with what they started.
    ~Forwarder() override;

    // Forwards with these settings; does nothing for targets not switched on.
    void forward(const NewItems& found, const PageMaker& pageOf, const NoticeSettings& settings);
    // One target, whether switched on in the settings or not ("Send a test").
    void post(const ForwardRequest& request, int timeLimitSeconds);
    void runCommand(const QByteArray& document, const QString& command, int timeLimitSeconds);

    // Forwards under way now.
    int running() const { return m_running; }

    // The clock the once-an-hour rule reads; tests move it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    // target is "address" or "command".
    void delivered(const QString& target);
    void failed(const QString& target, const QString& reason);
    // A failure to put before the user: at most once an hour.
    void failureToTell(const QString& message);

private:
    // Runs `start` now or when a place is free; `start` calls jobDone() once
    // its forward has ended.
    void schedule(const QString& target, const QString& where, std::function<void()> start);
    void jobDone();
    void startPost(const ForwardRequest& request, int timeLimitSeconds);
    void startCommand(const QByteArray& document, const QString& program, const QStringList& arguments,
                      const QString& where, int timeLimitSeconds);
    void fail(const QString& target, const QString& where, const QString& reason);

    QNetworkAccessManager* m_client = nullptr;
    FailureThrottle m_throttle;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    int m_running = 0;
    QList<std::function<void()>> m_waiting;
    QList<qint64> m_groups; // process groups of commands under their time limit
};

} // namespace quorvel

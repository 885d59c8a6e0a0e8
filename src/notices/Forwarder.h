#pragma once

#include "notices/FailureThrottle.h"
#include "notices/NoticeSettings.h"

#include <QDateTime>
#include <QObject>
#include <functional>

class QNetworkAccessManager;

namespace quorvel {

// Forwards a document of new items (see ForwardDocument.h) to the web
// address by an HTTP POST and/or to a command on its standard input. Both run
// in the background on the calling thread's event loop and return at once;
// each has the settings' time limit, after which the request is aborted or
// the command killed. The answer's body is read bounded as it arrives and
// dropped; the command is started without a shell, its output dropped.
//
// Neither the address nor the command's arguments reach the log: a failure
// names the address's host or the program only.
class Forwarder : public QObject
{
    Q_OBJECT
public:
    explicit Forwarder(QObject* parent = nullptr);

    // Forwards with these settings; does nothing for targets not switched on.
    void forward(const QByteArray& document, const NoticeSettings& settings);
    // One target of the settings, whether switched on or not ("Send a test").
    void sendToAddress(const QByteArray& document, const QString& address, int timeLimitSeconds);
    void runCommand(const QByteArray& document, const QString& command, int timeLimitSeconds);

    // The clock the once-an-hour rule reads; tests move it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    // target is "address" or "command".
    void delivered(const QString& target);
    void failed(const QString& target, const QString& reason);
    // A failure to put before the user: at most once an hour.
    void failureToTell(const QString& message);

private:
    void fail(const QString& target, const QString& where, const QString& reason);

    QNetworkAccessManager* m_client = nullptr;
    FailureThrottle m_throttle;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace quorvel

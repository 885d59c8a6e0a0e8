/*
 * Delivers new items to a web address, to a command's standard input, or to both. Each delivery
 * goes through schedule(), which starts it when one of kMaxRunning slots is free and queues it
 * otherwise; every started job must call jobDone() exactly once when it ends, or its slot is lost.
 * Results leave as delivered() or through fail(), which logs and signals the failure. Both kinds
 * of job are bound by the same time limit, and process groups of commands stay in m_groups until
 * that limit so that the destructor can end them.
 */
#include "notices/Forwarder.h"

#include "base/Logging.h"
#include "net/BoundedReply.h"
#include "platform/ChildProcess.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace quorvel {

namespace {

const QString kAddress = QStringLiteral("address");
const QString kCommand = QStringLiteral("command");
// Nobody reads the answer; a webhook's is a few bytes.
constexpr qint64 kAnswerCap = 64 * 1024;

// The reason of a failed reply, without its address: Qt's own error text
// names the whole address, token and all.
QString replyFailure(const QNetworkReply& reply)
{
    // The status is looked at first because it says more than Qt's error code: a 404 reads "the
    // server answered 404". Without a status, no answer came and the network error decides.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("the server answered %1").arg(status.toInt());
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection was refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the host was not found");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection failed");
    default:
        break;
    }
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error());
    return name ? QString::fromLatin1(name) : QStringLiteral("network error %1").arg(reply.error());
}

QString withinText(int seconds)
{
    return QStringLiteral("no answer within %1 s").arg(seconds);
}

QString addressWhere(const QUrl& url)
{
    // Only the host is named, as path and query may hold a token.
    return QStringLiteral("the web address at ") + url.host();
}

} // namespace

Forwarder::Forwarder(QObject* parent) : QObject(parent), m_client(new QNetworkAccessManager(this)) { }

Forwarder::~Forwarder()
{
    // Also reaches processes that a command left behind after it had ended itself.
    for (const qint64 group : std::as_const(m_groups))
        endProcessGroup(group);
}

void Forwarder::forward(const NewItems& found, const PageMaker& pageOf, const NoticeSettings& settings)
{
    // The two targets are independent, and a failure of one does not hold back the other. The
    // command gets the JSON document whatever format is set for the address.
    if (settings.forwardToAddress)
        post(forwardRequest(settings.forwardFormat, settings.forwardAddress, found, pageOf),
             settings.forwardTimeLimitSeconds);
    if (settings.forwardToCommand)
        runCommand(forwardDocument(found, pageOf), settings.forwardCommand, settings.forwardTimeLimitSeconds);
}

void Forwarder::schedule(const QString& target, const QString& where, std::function<void()> start)
{
    // The slot is counted before start() runs, so a job that ends inside start() still finds its
    // own count to give back.
    if (m_running < kMaxRunning) {
        ++m_running;
        start();
        return;
    }
    // When the queue is full, the new forward is dropped and the older ones keep their places. It
    // never held a slot, so jobDone() is not called.
    if (m_waiting.size() >= kMaxWaiting) {
        fail(target, where, QStringLiteral("too many forwards were waiting"));
        return;
    }
    m_waiting.append(std::move(start));
}

void Forwarder::jobDone()
{
    --m_running;
    if (m_waiting.isEmpty())
        return;
    // The slot is taken for the next job at once, though it starts a little later; otherwise a
    // schedule() call in between could take it and exceed the limit.
    ++m_running;
    // Started from the event loop, not inside the handler that ended the last one.
    QTimer::singleShot(0, this, m_waiting.takeFirst());
}

void Forwarder::post(const ForwardRequest& request, int timeLimitSeconds)
{
    // Fails before scheduling, so an unusable address takes neither a slot nor a place in the
    // queue.
    if (!request.problem.isEmpty()) {
        fail(kAddress, QStringLiteral("the web address"), request.problem);
        return;
    }
    schedule(kAddress, addressWhere(request.url),
             [this, request, timeLimitSeconds] { startPost(request, timeLimitSeconds); });
}

void Forwarder::startPost(const ForwardRequest& request, int timeLimitSeconds)
{
    QNetworkRequest http(request.url);
    http.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    // Ends a transfer that falls silent. With a limit of 30 this is 30000 ms without any data,
    // while the deadline below is 30000 ms for the whole exchange.
    http.setTransferTimeout(timeLimitSeconds * 1000);
    QNetworkReply* reply = m_client->post(http, request.body);
    auto* bounded = new BoundedReply(*reply, kAnswerCap, [](QByteArrayView) { return true; });
    bounded->setParent(reply);
    // The transfer time-out restarts with every byte; this one does not.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [bounded, timeLimitSeconds] {
        bounded->breakOff(FetchFailure::Kind::Overdue, withinText(timeLimitSeconds));
    });
    deadline->start(timeLimitSeconds * 1000);
    const QUrl url = request.url;
    // finished() comes after success, failure and abort alike, which makes this the one place that
    // reports the result and frees the slot.
    connect(reply, &QNetworkReply::finished, this, [this, reply, bounded, url, timeLimitSeconds] {
        reply->deleteLater();
        const QString where = addressWhere(url);
        // Asked first, so that the reason recorded at the break-off is told and not the general
        // network error. A cancelled reply that was not broken off comes from the transfer
        // time-out.
        if (bounded->brokenOff())
            fail(kAddress, where, bounded->failure().message);
        else if (reply->error() == QNetworkReply::OperationCanceledError)
            fail(kAddress, where, withinText(timeLimitSeconds));
        else if (reply->error() != QNetworkReply::NoError)
            fail(kAddress, where, replyFailure(*reply));
        else {
            logMessage(lcApp, QStringLiteral("New items forwarded to ") + url.host());
            emit delivered(kAddress);
        }
        jobDone();
    });
}

void Forwarder::runCommand(const QByteArray& document, const QString& command, int timeLimitSeconds)
{
    // Splits at blanks and honours double quotes, so a program path with spaces must be quoted.
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty()) {
        fail(kCommand, QStringLiteral("the command"), QStringLiteral("no command given"));
        return;
    }
    const QString program = arguments.takeFirst();
    const QString where = QStringLiteral("the command ") + QFileInfo(program).fileName();
    schedule(kCommand, where, [this, document, program, arguments, where, timeLimitSeconds] {
        startCommand(document, program, arguments, where, timeLimitSeconds);
    });
}

void Forwarder::startCommand(const QByteArray& document, const QString& program, const QStringList& arguments,
                             const QString& where, int timeLimitSeconds)
{
    auto* process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Must be set before start(): the time limit can then end the command together with the
    // processes it started.
    startInOwnProcessGroup(*process);
    // Shared between the handlers below, which run after this function has returned. The group
    // stays 0 until the process has started and its id is known.
    auto timedOut = std::make_shared<bool>(false);
    auto group = std::make_shared<qint64>(0);
    // Outlives the process: what the command left running in its group
    // ends at the time limit too.
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, deadline, leader = QPointer<QProcess>(process), timedOut, group] {
        deadline->deleteLater();
        endProcessGroup(*group);
        // Taken off the list so that the destructor does not end the same group again.
        m_groups.removeOne(*group);
        // A command that ended in time but left processes behind has already been reported, so
        // only one still running counts as timed out. The flag is set before kill(), because
        // finished() would otherwise see a crash exit and say "it crashed".
        if (leader && leader->state() != QProcess::NotRunning) {
            *timedOut = true;
            leader->kill();
        }
    });
    // QProcess does not emit finished() after a failed start, so this handler frees the slot for
    // that case. Other errors are left to finished(), or the slot would be given back twice.
    connect(process, &QProcess::errorOccurred, this, [this, process, deadline, where](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end is told by finished()
        fail(kCommand, where, QStringLiteral("it could not be started"));
        deadline->stop();
        deadline->deleteLater();
        process->deleteLater();
        jobDone();
    });
    // The slot is freed here while the deadline runs on, to end whatever is left of the group at
    // the time limit.
    connect(process, &QProcess::finished, this,
            [this, process, where, timedOut, timeLimitSeconds](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                if (*timedOut)
                    fail(kCommand, where,
                         QStringLiteral("it did not end within %1 s and was stopped").arg(timeLimitSeconds));
                else if (status != QProcess::NormalExit)
                    fail(kCommand, where, QStringLiteral("it crashed"));
                else if (exitCode != 0)
                    fail(kCommand, where, QStringLiteral("it ended with code %1").arg(exitCode));
                else
                    emit delivered(kCommand);
                jobDone();
            });
    // An argument list, never a shell: nothing in it is interpreted.
    process->start(program, arguments);
    // A start that failed at once has already gone through the handler above, which is why the
    // handlers are connected before start(). There is no process to write to then.
    if (process->state() == QProcess::NotRunning)
        return; // told by errorOccurred()
    *group = process->processId();
    m_groups.append(*group);
    // The data is buffered, and the channel closes only after all of it is written, so the command
    // reads the whole document and then the end of input.
    process->write(document);
    process->closeWriteChannel();
    deadline->start(timeLimitSeconds * 1000);
}

void Forwarder::fail(const QString& target, const QString& where, const QString& reason)
{
    // Each failure is logged and signalled through failed(). Only the message for the user is
    // throttled, by one throttle for both targets, so a command failing soon after the address
    // adds no second message.
    logError(lcApp, QStringLiteral("Forwarding new items to %1 failed: %2").arg(where, reason));
    emit failed(target, reason);
    if (m_throttle.tell(m_clock()))
        emit failureToTell(QStringLiteral("New items could not be forwarded to %1: %2. They are kept in the "
                                          "results all the same.")
                               .arg(where, reason));
}

} // namespace quorvel

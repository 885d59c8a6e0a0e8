#include "notices/Forwarder.h"

#include "base/Logging.h"
#include "net/BoundedReply.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QStringLiteral("the server answered %1").arg(status.toInt());
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error());
    return name ? QString::fromLatin1(name) : QStringLiteral("network error %1").arg(reply.error());
}

QString withinText(int seconds)
{
    return QStringLiteral("no answer within %1 s").arg(seconds);
}

} // namespace

Forwarder::Forwarder(QObject* parent) : QObject(parent), m_client(new QNetworkAccessManager(this)) { }

void Forwarder::forward(const QByteArray& document, const NoticeSettings& settings)
{
    if (settings.forwardToAddress)
        sendToAddress(document, settings.forwardAddress, settings.forwardTimeLimitSeconds);
    if (settings.forwardToCommand)
        runCommand(document, settings.forwardCommand, settings.forwardTimeLimitSeconds);
}

void Forwarder::sendToAddress(const QByteArray& document, const QString& address, int timeLimitSeconds)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(kAddress, QStringLiteral("the web address"), QStringLiteral("not an http or https address"));
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeLimitSeconds * 1000);
    QNetworkReply* reply = m_client->post(request, document);
    auto* bounded = new BoundedReply(*reply, kAnswerCap, [](QByteArrayView) { return true; });
    bounded->setParent(reply);
    // The transfer time-out restarts with every byte; this one does not.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [bounded, timeLimitSeconds] {
        bounded->breakOff(FetchFailure::Kind::Overdue, withinText(timeLimitSeconds));
    });
    deadline->start(timeLimitSeconds * 1000);
    const QString host = url.host();
    connect(reply, &QNetworkReply::finished, this, [this, reply, bounded, host, timeLimitSeconds] {
        reply->deleteLater();
        const QString where = QStringLiteral("the web address at ") + host;
        if (bounded->brokenOff())
            fail(kAddress, where, bounded->failure().message);
        else if (reply->error() == QNetworkReply::OperationCanceledError)
            fail(kAddress, where, withinText(timeLimitSeconds));
        else if (reply->error() != QNetworkReply::NoError)
            fail(kAddress, where, replyFailure(*reply));
        else {
            logMessage(lcApp, QStringLiteral("New items forwarded to ") + host);
            emit delivered(kAddress);
        }
    });
}

void Forwarder::runCommand(const QByteArray& document, const QString& command, int timeLimitSeconds)
{
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty()) {
        fail(kCommand, QStringLiteral("the command"), QStringLiteral("no command given"));
        return;
    }
    const QString program = arguments.takeFirst();
    const QString where = QStringLiteral("the command ") + QFileInfo(program).fileName();
    auto* process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto* deadline = new QTimer(process);
    deadline->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    connect(deadline, &QTimer::timeout, process, [process, timedOut] {
        *timedOut = true;
        process->kill();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, where](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end is told by finished()
        fail(kCommand, where, QStringLiteral("it could not be started"));
        process->deleteLater();
    });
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
            });
    // An argument list, never a shell: nothing in it is interpreted.
    process->start(program, arguments);
    process->write(document);
    process->closeWriteChannel();
    deadline->start(timeLimitSeconds * 1000);
}

void Forwarder::fail(const QString& target, const QString& where, const QString& reason)
{
    logError(lcApp, QStringLiteral("Forwarding new items to %1 failed: %2").arg(where, reason));
    emit failed(target, reason);
    if (m_throttle.tell(m_clock()))
        emit failureToTell(QStringLiteral("New items could not be forwarded to %1: %2. They are kept in the "
                                          "results all the same.")
                               .arg(where, reason));
}

} // namespace quorvel

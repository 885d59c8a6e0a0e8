#include "checking/Fetch.h"

#include "base/Logging.h"
#include "checking/Blanks.h"
#include "net/ProxySettings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace quorvel {

// Copies the proxy values of one snapshot into the client when the proxy is
// on. A port that is no port number fails the request rather than letting it
// go out without the proxy the user asked for.
bool ApplyProxy(QNetworkAccessManager& client)
{
    const ProxyValues proxy = CurrentProxy();
    if (!proxy.useProxy)
        return true;
    bool ok = false;
    const uint port = proxy.port.toUInt(&ok, 10);
    if (!ok || port == 0 || port > 65535) {
        LogError(lcNet, QStringLiteral("Proxy port is not a port number: ") + proxy.port);
        return false;
    }
    client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.server, quint16(port)));
    return true;
}

bool IsSuccessStatus(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
const QByteArray kAccept = QByteArrayLiteral("text/html, */*");
constexpr int kMaxRedirects = 10;
constexpr int kCancelPollMs = 50;

bool cancelled(const FetchOptions& options)
{
    return options.cancel && options.cancel->load();
}

// False, with why, when no request may go out.
bool prepare(QNetworkAccessManager& client, const FetchOptions& options, QString* why)
{
    Q_ASSERT_X(client.thread() == QThread::currentThread(), "Fetch",
               "the client must belong to the calling thread");
    if (cancelled(options)) {
        *why = QStringLiteral("Request cancelled");
        return false;
    }
    if (!ApplyProxy(client)) {
        *why = QStringLiteral("The proxy port is not a port number");
        return false;
    }
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return true;
}

// Why a finished reply failed, short enough for a notice: the status line of
// a failed answer, else the network's own word ("Connection refused").
QString failureOf(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !IsSuccessStatus(reply))
        return QStringLiteral("HTTP %1 %2")
            .arg(status.toInt())
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            .trimmed();
    return reply.errorString();
}

// Takes each chunk of a successful answer's body; false stops the attempt.
using BodySink = std::function<bool(const QByteArray& chunk)>;

// When an attempt has outlived its time, given how long it has run and how
// many bytes of the answer it has received; and how often to ask.
struct Deadline
{
    std::function<bool(std::chrono::milliseconds elapsed, qint64 received)> passed;
    std::chrono::milliseconds poll;
};

std::chrono::milliseconds pollFor(std::chrono::milliseconds bound)
{
    using std::chrono::milliseconds;
    return std::clamp(bound / 20, milliseconds(5), milliseconds(1000));
}

Deadline textDeadline(const FetchOptions& options)
{
    const std::chrono::milliseconds bound = options.textDeadline;
    return {[bound](std::chrono::milliseconds elapsed, qint64) { return elapsed > bound; }, pollFor(bound)};
}

Deadline fileDeadline(const FetchOptions& options)
{
    return {[options](std::chrono::milliseconds elapsed, qint64 received) {
                return FileDeadlinePassed(elapsed, received, options);
            },
            pollFor(options.fileGrace)};
}

// One GET, blocking in a local event loop until the reply has finished.
// True when the answer arrived whole with a success status; else *why says
// what went wrong.
bool runAttempt(const QString& address, QNetworkAccessManager& client, const FetchOptions& options,
                qint64 cap, const Deadline& deadline, const BodySink& sink, QString* why)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader(QByteArrayLiteral("Accept"), kAccept);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(int(options.transferTimeout.count()));

    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    bool broken = false;
    qint64 received = 0;
    const auto breakOff = [&](const QString& reason) {
        if (broken)
            return;
        broken = true;
        *why = reason;
        LogError(lcNet, reason + QStringLiteral(": ") + address);
        reply->abort();
    };
    const auto take = [&] {
        if (broken || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (!IsSuccessStatus(*reply))
            return;  // the body of a failed answer is never handed on
        received += chunk.size();
        if (received > cap)
            breakOff(QStringLiteral("Answer larger than %1 bytes").arg(cap));
        else if (!chunk.isEmpty() && !sink(chunk))
            breakOff(QStringLiteral("Answer could not be stored"));
    };

    QEventLoop loop;
    qint64 arrived = 0;  // bytes of the answer so far, whatever its status
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 sofar, qint64 total) {
        arrived = sofar;
        if (total > cap)
            breakOff(QStringLiteral("Announced answer larger than %1 bytes").arg(cap));
        else if (options.progress && !broken)
            options.progress(sofar, total);
    });
    // The transfer time-out only catches silence; a server that sends a byte
    // now and then is caught here.
    QElapsedTimer running;
    running.start();
    QTimer deadlinePoll;
    QObject::connect(&deadlinePoll, &QTimer::timeout, &loop, [&] {
        if (deadline.passed(std::chrono::milliseconds(running.elapsed()), arrived))
            breakOff(QStringLiteral("Answer not complete within its deadline (%1 bytes in %2 ms)")
                         .arg(arrived)
                         .arg(running.elapsed()));
    });
    deadlinePoll.start(deadline.poll);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    if (options.cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (cancelled(options))
                breakOff(QStringLiteral("Request cancelled"));
        });
        cancelPoll.start(kCancelPollMs);
    }
    if (!reply->isFinished())
        loop.exec();
    take();

    if (broken)
        return false;
    if (reply->error() != QNetworkReply::NoError || !IsSuccessStatus(*reply)) {
        *why = failureOf(*reply);
        LogError(lcNet, QStringLiteral("Request failed (%1): %2").arg(reply->errorString(), address));
        return false;
    }
    return true;
}

} // namespace

bool FileDeadlinePassed(std::chrono::milliseconds elapsed, qint64 received, const FetchOptions& options)
{
    const qint64 beyondGrace = elapsed.count() - options.fileGrace.count();
    if (beyondGrace <= 0)
        return false;
    // Each byte received buys 1000 / rate milliseconds.
    const qint64 rate = std::max<qint64>(options.minFileBytesPerSecond, 1);
    return received < std::numeric_limits<qint64>::max() / 1000 && beyondGrace > received * 1000 / rate;
}

QString NormaliseFetchedText(const QString& body)
{
    QString text = body;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return TrimmedBlanks(text);
}

QString FetchText(const QString& address, QNetworkAccessManager& client, const FetchOptions& options,
                  QString* failure)
{
    QString why;
    const auto failed = [&] {
        if (failure)
            *failure = why;
        return kFetchError;
    };
    if (!prepare(client, options, &why))
        return failed();
    const qint64 cap = options.maxBodyBytes > 0 ? options.maxBodyBytes : kDefaultTextBodyCap;
    for (int attempt = 0; attempt < 2 && !cancelled(options); ++attempt) {
        QByteArray body;
        const bool ok = runAttempt(address, client, options, cap, textDeadline(options), [&](const QByteArray& chunk) {
            body += chunk;
            return true;
        }, &why);
        if (ok) {
            const QString text = NormaliseFetchedText(QString::fromUtf8(body));
            if (!text.isEmpty())
                return text;
            why = QStringLiteral("Empty answer");
            return failed();
        }
    }
    return failed();
}

bool FetchToFile(const QString& address, QNetworkAccessManager& client, QFileDevice& file,
                 const FetchOptions& options)
{
    QString why;
    if (!prepare(client, options, &why))
        return false;
    const qint64 cap = options.maxBodyBytes > 0 ? options.maxBodyBytes : kDefaultFileBodyCap;
    const qint64 start = file.pos();
    for (int attempt = 0; attempt < 2 && !cancelled(options); ++attempt) {
        if (attempt > 0 && (!file.seek(start) || !file.resize(start)))
            return false;
        qint64 written = 0;
        const bool ok = runAttempt(address, client, options, cap, fileDeadline(options), [&](const QByteArray& chunk) {
            if (file.write(chunk) != chunk.size())
                return false;
            written += chunk.size();
            return true;
        }, &why);
        if (ok)
            return written > 0;
    }
    return false;
}

} // namespace quorvel

/*
 * Fetches an address by GET, as text or into a file, blocking the calling thread in a local event
 * loop. Both ways first pass refusalToSend, which looks for a stop and sets the proxy and redirect
 * policy on the client. Up to two calls of runAttempt then send the request and hand the body to a
 * sink piece by piece, while timers watch the deadline and the stop flag. Text is decoded and
 * normalised at the end. fetchText returns the reason of a failure; fetchToFile returns only true
 * or false.
 */
#include "checking/Fetch.h"

#include "base/Logging.h"
#include "checking/Blanks.h"
#include "net/AnswerDecoding.h"
#include "net/BoundedReply.h"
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
#include <optional>
#include <utility>

namespace quorvel {

// Copies the proxy values of one snapshot into the client when the proxy is
// on. A port that is no port number fails the request rather than letting it
// go out without the proxy the user asked for.
bool applyProxy(QNetworkAccessManager& client)
{
    const ProxyValues proxy = currentProxy();
    if (!proxy.useProxy)
        return true;
    bool ok = false;
    const uint port = proxy.port.toUInt(&ok, 10);
    // toUInt accepts numbers above 65535, which the quint16 below would cut: 65537 would become
    // port 1.
    if (!ok || port == 0 || port > 65535) {
        logError(lcNet, QStringLiteral("Proxy port is not a port number: ") + proxy.port);
        return false;
    }
    client.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.server, quint16(port)));
    return true;
}

bool isSuccessStatus(const QNetworkReply& reply)
{
    // Without an HTTP status the attribute is invalid and reads as 0, which counts as no success.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// The silence is how long the transfer may stand still before Qt aborts it, not a bound on the
// whole request; the deadline in runAttempt sets that.
QNetworkRequest programRequest(const QUrl& address, std::chrono::milliseconds silence)
{
    static const QByteArray userAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
    static const QByteArray accept = QByteArrayLiteral("text/html, */*");
    constexpr int kMaxRedirects = 10;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader(QByteArrayLiteral("Accept"), accept);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(int(silence.count()));
    return request;
}

namespace {

// While nothing arrives, a stop is noticed after about this time at the latest.
constexpr int kCancelPollMs = 50;

bool cancelled(const FetchOptions& options)
{
    // Without a flag the request cannot be cancelled.
    return options.cancel && options.cancel->load();
}

// Why no request may go out; nothing when one may.
std::optional<FetchFailure> refusalToSend(QNetworkAccessManager& client, const FetchOptions& options)
{
    Q_ASSERT_X(client.thread() == QThread::currentThread(), "Fetch", "the client must belong to the calling thread");
    if (cancelled(options))
        return cancelledFailure();
    // Done for every fetch and not once per client, so a client that lives long follows a change
    // of the proxy settings.
    if (!applyProxy(client))
        return unusableProxyFailure();
    // Redirects may go from http to https but not back.
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return std::nullopt;
}

// When an attempt has outlived its time, given how long it has run and how
// many bytes of the answer's body it has taken; and how often to ask.
struct Deadline
{
    std::function<bool(std::chrono::milliseconds elapsed, qint64 received)> passed;
    std::chrono::milliseconds poll;
};

std::chrono::milliseconds pollFor(std::chrono::milliseconds bound)
{
    using std::chrono::milliseconds;
    // A twentieth of the bound, within limits: 10000 ms is polled every 500 ms, 60 ms gives 3 and
    // is raised to 5, and 60000 ms gives 3000 and is held to 1000.
    return std::clamp(bound / 20, milliseconds(5), milliseconds(1000));
}

Deadline textDeadline(const FetchOptions& options)
{
    const std::chrono::milliseconds bound = options.textDeadline;
    // The bytes received do not matter here: a text has one fixed bound, however much has come.
    return {[bound](std::chrono::milliseconds elapsed, qint64) { return elapsed > bound; }, pollFor(bound)};
}

Deadline fileDeadline(const FetchOptions& options)
{
    // The poll follows the grace, since no file is overdue before the grace has run out.
    return {[options](std::chrono::milliseconds elapsed, qint64 received) {
                return fileDeadlinePassed(elapsed, received, options);
            },
            pollFor(options.fileGrace)};
}

// One GET, blocking in a local event loop until the reply has finished.
// Succeeds (its body went to the sink) when the answer arrived whole with a
// success status and no stop was asked for meanwhile; *contentType is then
// the answer's Content-Type.
FetchResult runAttempt(const QString& address, QNetworkAccessManager& client, const FetchOptions& options, qint64 cap,
                       const Deadline& deadline, const BoundedReply::Sink& sink, QByteArray* contentType = nullptr)
{
    // Declared first and so destroyed last, because the body reader and the lambdas below refer to
    // it.
    const std::unique_ptr<QNetworkReply> reply(client.get(programRequest(QUrl(address), options.transferTimeout)));
    // A stop is also seen at every piece that arrives, not only at the poll:
    // a fast server gets no more than a piece past it.
    BoundedReply body(*reply, cap, [&](QByteArrayView piece) { return !cancelled(options) && sink(piece); });

    // Serves as the context of the connections below, so they end with it and no lambda runs after
    // the locals it captures are gone.
    QEventLoop loop;
    if (options.progress) {
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64, qint64 total) {
            // An error page has a body and a length too, but its bytes are not the file or text
            // the caller is waiting for.
            if (!body.brokenOff() && isSuccessStatus(*reply))
                options.progress(body.bodyBytes(), total);
        });
    }
    // The transfer time-out only catches silence; a server that sends a byte
    // now and then is caught here. Only the body of a success answer buys time.
    QElapsedTimer running;
    running.start();
    QTimer deadlinePoll;
    QObject::connect(&deadlinePoll, &QTimer::timeout, &loop, [&] {
        if (deadline.passed(std::chrono::milliseconds(running.elapsed()), body.bodyBytes()))
            body.breakOff(FetchFailure::Kind::Overdue,
                          QStringLiteral("Answer not complete within its deadline (%1 bytes in %2 ms)")
                              .arg(body.bodyBytes())
                              .arg(running.elapsed()));
    });
    deadlinePoll.start(deadline.poll);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    if (options.cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (cancelled(options))
                body.breakOff(FetchFailure::Kind::Cancelled, cancelledFailure().message);
        });
        cancelPoll.start(kCancelPollMs);
    }
    // A reply that has already finished may send no further signal, and the loop would then never
    // quit.
    if (!reply->isFinished())
        loop.exec();

    // The order of these tests picks the reason that is told. A reply that was aborted reports an
    // error of its own, so the stop and the break-off are looked at before it.
    if (cancelled(options)) {
        logError(lcNet, cancelledFailure().message + QStringLiteral(": ") + address);
        return FetchResult::withFailure(cancelledFailure());
    }
    if (body.brokenOff()) {
        logError(lcNet, body.failure().message + QStringLiteral(": ") + address);
        return FetchResult::withFailure(body.failure());
    }
    if (reply->error() != QNetworkReply::NoError || !isSuccessStatus(*reply)) {
        logError(lcNet, QStringLiteral("Request failed (%1): %2").arg(reply->errorString(), address));
        return FetchResult::withFailure(failureOf(*reply));
    }
    if (contentType)
        *contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
    return FetchResult::withBody({});
}

} // namespace

bool fileDeadlinePassed(std::chrono::milliseconds elapsed, qint64 received, const FetchOptions& options)
{
    return rateFloorPassed(elapsed, received, options.fileGrace, options.minFileBytesPerSecond);
}

// With a grace of 60000 ms and a floor of 1000 bytes a second, 5000 bytes buy 5000 ms: at 65000 ms
// the attempt is still in time, at 65001 ms it is overdue.
bool rateFloorPassed(std::chrono::milliseconds elapsed, qint64 received, std::chrono::milliseconds grace,
                     qint64 minBytesPerSecond)
{
    const qint64 beyondGrace = elapsed.count() - grace.count();
    if (beyondGrace <= 0)
        return false;
    // Each byte received buys 1000 / rate milliseconds.
    const qint64 rate = std::max<qint64>(minBytesPerSecond, 1);
    // The first test keeps the product from overflowing; a count that large is never overdue. The
    // rate is at least 1, so a floor of 0 cannot divide by zero.
    return received < std::numeric_limits<qint64>::max() / 1000 && beyondGrace > received * 1000 / rate;
}

QString normaliseFetchedText(const QString& body)
{
    QString text = body;
    // Anything from the first NUL character on is dropped.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // Every kind of line end becomes a single LF before the last step makes it CR LF. Were the
    // lone CR replaced first, a CR LF would turn into two line ends. "a\r\nb\rc\n" becomes
    // "a\nb\nc\n", then "a\r\nb\r\nc\r\n", and the trim takes the last line end off.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return trimmedBlanks(text);
}

FetchResult textAnswer(QByteArrayView body, QByteArrayView contentType)
{
    QString text = normaliseFetchedText(decodeAnswer(body, contentType));
    // Tested after the trim, so an answer of nothing but blanks is a failure as well.
    if (text.isEmpty())
        return FetchResult::withFailure({FetchFailure::Kind::Empty, 0, QStringLiteral("Empty answer")});
    return FetchResult::withBody(std::move(text));
}

FetchFailure failureOf(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status outside 200 to 299 is the reason itself. With a success status, or none, the
    // transfer failed, and Qt's error text is used. The trim removes the space left by an empty
    // reason phrase: "HTTP 404 " becomes "HTTP 404".
    if (status.isValid() && !isSuccessStatus(reply))
        return {FetchFailure::Kind::HttpStatus, status.toInt(),
                QStringLiteral("HTTP %1 %2")
                    .arg(status.toInt())
                    .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                    .trimmed()};
    return {FetchFailure::Kind::Network, status.toInt(), reply.errorString()};
}

FetchFailure unusableProxyFailure()
{
    return {FetchFailure::Kind::NotSent, 0, QStringLiteral("The proxy port is not a port number")};
}

FetchFailure cancelledFailure()
{
    return {FetchFailure::Kind::Cancelled, 0, QStringLiteral("Request cancelled")};
}

FetchResult fetchText(const QString& address, QNetworkAccessManager& client, const FetchOptions& options)
{
    if (const std::optional<FetchFailure> refusal = refusalToSend(client, options))
        return FetchResult::withFailure(*refusal);
    // A cap of 0 or less stands for the default, not for an empty body.
    const qint64 cap = options.maxBodyBytes > 0 ? options.maxBodyBytes : kDefaultTextBodyCap;
    // Returned as it is when a stop comes after refusalToSend but before the first attempt.
    FetchResult last = FetchResult::withFailure(cancelledFailure());
    // Any failed attempt is repeated at once, an HTTP error status included, unless a stop was
    // asked for.
    for (int attempt = 0; attempt < 2 && !cancelled(options); ++attempt) {
        // New for each attempt, so the part received by a failed one is not joined to the next
        // answer.
        QByteArray body;
        QByteArray contentType;
        last = runAttempt(
            address, client, options, cap, textDeadline(options),
            [&](QByteArrayView piece) {
                body.append(piece);
                return true;
            },
            &contentType);
        // An empty answer is returned as a failure from here without a second attempt, because the
        // transfer itself succeeded.
        if (last.succeeded())
            return textAnswer(body, contentType);
    }
    return last;
}

bool fetchToFile(const QString& address, QNetworkAccessManager& client, QFileDevice& file, const FetchOptions& options)
{
    if (refusalToSend(client, options))
        return false;
    const qint64 cap = options.maxBodyBytes > 0 ? options.maxBodyBytes : kDefaultFileBodyCap;
    // The file may already hold data before this position; a repeat goes back to here and not to
    // 0.
    const qint64 start = file.pos();
    for (int attempt = 0; attempt < 2 && !cancelled(options); ++attempt) {
        // The seek makes the repeat write from the same place, and the resize cuts off the old
        // bytes, which would otherwise remain behind a shorter second answer.
        if (attempt > 0 && (!file.seek(start) || !file.resize(start)))
            return false;
        qint64 written = 0;
        const FetchResult received = runAttempt(address, client, options, cap, fileDeadline(options),
                                                [&](QByteArrayView piece) {
                                                    // A piece written only in part, as on a full disk,
                                                    // is refused and not counted.
                                                    if (file.write(piece.data(), piece.size()) != piece.size())
                                                        return false;
                                                    written += piece.size();
                                                    return true;
                                                });
        // A success without any body returns false and is not repeated.
        if (received.succeeded())
            return written > 0;
    }
    // What the last attempt wrote is still in the file, so the caller must not take its contents
    // for an answer.
    return false;
}

} // namespace quorvel

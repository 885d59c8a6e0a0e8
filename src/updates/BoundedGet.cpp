#include "updates/BoundedGet.h"

#include "base/Logging.h"
#include "checking/Fetch.h"
#include "updates/UpdateRules.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace quorvel {

namespace {

// How often a cancel or the deadline is looked at while no byte arrives.
constexpr int kPollMs = 50;

// Without a cancel flag the request cannot be cancelled.
bool cancelled(const GetLimits& limits)
{
    return limits.cancel && limits.cancel->load();
}

} // namespace

FetchResult boundedGet(QNetworkAccessManager& client, const QUrl& address, const GetLimits& limits, const GetSink& sink)
{
    Q_ASSERT_X(client.thread() == QThread::currentThread(), "BoundedGet",
               "the client must belong to the calling thread");
    if (cancelled(limits))
        return FetchResult::withFailure(cancelledFailure());
    QNetworkRequest request = programRequest(address, limits.silence);
    // Each redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    bool begun = false;
    qint64 received = 0; // of a successful body
    const auto announced = [&] {
        if (begun || !isSuccessStatus(*reply))
            return;
        begun = true;
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (sink.begin)
            sink.begin(total > 0 ? total : 0);
    };
    // Made before anything else hears of the reply, so a body announced
    // past the cap is refused before the sink is told of it.
    BoundedReply body(*reply, limits.bodyCap, [&](QByteArrayView piece) {
        if (cancelled(limits)) {
            body.breakOff(FetchFailure::Kind::Cancelled, cancelledFailure().message);
            return false;
        }
        announced();
        received += piece.size();
        if (!sink.take(piece.toByteArray()))
            return false;
        if (sink.progress)
            sink.progress(received);
        return true;
    });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (isFollowableRedirect(reply->url(), target))
            emit reply->redirectAllowed();
        else
            body.breakOff(FetchFailure::Kind::Refused, QStringLiteral("Redirect refused to ") + target.toString());
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        if (!body.brokenOff())
            announced();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QElapsedTimer running;
    running.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled(limits))
            body.breakOff(FetchFailure::Kind::Cancelled, cancelledFailure().message);
        else if (limits.deadline.count() > 0 && running.elapsed() > limits.deadline.count())
            body.breakOff(FetchFailure::Kind::Overdue,
                          QStringLiteral("Answer not complete within %1 ms").arg(limits.deadline.count()));
        else if (limits.minBytesPerSecond > 0
                 && rateFloorPassed(std::chrono::milliseconds(running.elapsed()), received, limits.grace,
                                    limits.minBytesPerSecond))
            body.breakOff(FetchFailure::Kind::Overdue,
                          QStringLiteral("Answer slower than %1 bytes a second (%2 bytes in %3 ms)")
                              .arg(limits.minBytesPerSecond)
                              .arg(received)
                              .arg(running.elapsed()));
    });
    poll.start(kPollMs);
    if (!reply->isFinished())
        loop.exec();

    if (body.brokenOff()) {
        logError(lcUpdates, body.failure().message + QStringLiteral(": ") + address.toString());
        return FetchResult::withFailure(body.failure());
    }
    if (reply->error() != QNetworkReply::NoError || !isSuccessStatus(*reply)) {
        logError(lcUpdates, QStringLiteral("Request failed (%1): %2").arg(reply->errorString(), address.toString()));
        return FetchResult::withFailure(failureOf(*reply));
    }
    announced();
    return FetchResult::withBody({});
}

FetchResult boundedGetText(QNetworkAccessManager& client, const QUrl& address, const GetLimits& limits)
{
    FetchResult last = FetchResult::withFailure(cancelledFailure());
    for (int attempt = 0; attempt < 2 && !cancelled(limits); ++attempt) {
        QByteArray body;
        GetSink sink;
        sink.take = [&body](const QByteArray& piece) {
            body += piece;
            return true;
        };
        last = boundedGet(client, address, limits, sink);
        if (last.succeeded())
            return textAnswer(body);
    }
    return last;
}

} // namespace quorvel

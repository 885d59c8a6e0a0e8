/*
 * Fetches a picture over the network and hands it on as an image scaled while decoding. load()
 * ties the body cap and the deadline timer to the reply as its children, so they go when it goes.
 * When the reply finishes, the collected bytes pass through decodeFitted(), and a failure reaches
 * the caller as a null image.
 */
#include "notices/ThumbnailLoader.h"

#include "base/PictureLimits.h"
#include "net/BoundedReply.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace quorvel {

QImage decodeFitted(const QByteArray& bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized claim is refused early.
    // The product is taken in 64 bits, as two large ints could overflow.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * full.height() > kMostPicturePixels)
        return {};
    // A 4000 x 2 picture fitted into 64 x 64 scales to 64 x 0; expandedTo() makes that 64 x 1, so
    // a row remains.
    reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

ThumbnailLoader::ThumbnailLoader(QObject* parent, std::chrono::milliseconds timeLimit)
    : QObject(parent), m_client(new QNetworkAccessManager(this)), m_timeLimit(timeLimit)
{
}

void ThumbnailLoader::load(const QString& address, QSize size, QObject* receiver,
                           std::function<void(const QImage&)> done)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Here done runs before load() returns, unlike after a network request.
        done({});
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_timeLimit.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_client->get(request);
    auto body = std::make_shared<QByteArray>();
    auto* bounded = new BoundedReply(*reply, kPictureCap, [body](QByteArrayView piece) {
        body->append(piece.data(), piece.size());
        return true;
    });
    bounded->setParent(reply);
    // The transfer time-out restarts with every byte; this one does not.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply,
            [bounded] { bounded->breakOff(FetchFailure::Kind::Overdue, QStringLiteral("the picture took too long")); });
    deadline->start(m_timeLimit);
    // deleteLater() takes effect only back in the event loop, so the reply and its child bounded
    // still exist when the handler below uses them.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, receiver, [reply, bounded, body, size, done] {
        const bool ok = !bounded->brokenOff() && reply->error() == QNetworkReply::NoError;
        done(ok ? decodeFitted(*body, size) : QImage());
    });
}

} // namespace quorvel

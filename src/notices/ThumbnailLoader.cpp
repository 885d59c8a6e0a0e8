#include "notices/ThumbnailLoader.h"

#include "net/BoundedReply.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <memory>

namespace quorvel {

QImage decodeFitted(const QByteArray& bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent), m_client(new QNetworkAccessManager(this)) { }

void ThumbnailLoader::load(const QString& address, QSize size, QObject* receiver,
                           std::function<void(const QImage&)> done)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        done({});
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_client->get(request);
    auto body = std::make_shared<QByteArray>();
    auto* bounded = new BoundedReply(*reply, kPictureCap, [body](QByteArrayView piece) {
        body->append(piece.data(), piece.size());
        return true;
    });
    bounded->setParent(reply);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, receiver, [reply, bounded, body, size, done] {
        const bool ok = !bounded->brokenOff() && reply->error() == QNetworkReply::NoError;
        done(ok ? decodeFitted(*body, size) : QImage());
    });
}

} // namespace quorvel

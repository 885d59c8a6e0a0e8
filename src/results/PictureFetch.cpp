/*
 * Downloads one picture into memory and reports the outcome by signal. The constructor starts the
 * request, BoundedReply hands over the pieces that are gathered in m_bytes, and finish turns the
 * end of the reply into fetched or failed. A timer breaks off a transfer that takes too long.
 */
#include "results/PictureFetch.h"

#include "net/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace quorvel {

namespace {

constexpr int kMostRedirects = 3;

} // namespace

void PictureFetch::ReplyDeleter::operator()(QNetworkReply* reply) const
{
    reply->abort();
    // Deletion waits for the event loop, since the reply may be in the middle of emitting a
    // signal.
    reply->deleteLater();
}

PictureFetch::PictureFetch(QNetworkAccessManager& network, const QUrl& address, const PictureLimits& limits,
                           QObject* parent)
    : QObject(parent)
{
    QNetworkRequest request(address);
    // Redirects from https to http are not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    request.setTransferTimeout(limits.silenceMs);
    request.setRawHeader("Accept", limits.acceptedTypes);
    m_reply.reset(network.get(request));
    m_bounded = std::make_unique<BoundedReply>(*m_reply, limits.maxBytes, [this](QByteArrayView piece) {
        m_bytes.append(piece.data(), piece.size());
        return true;
    });
    connect(m_reply.get(), &QNetworkReply::finished, this, &PictureFetch::finish);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    // The limits are captured by value: the constructor's reference may be gone when the timer
    // fires.
    connect(m_deadline, &QTimer::timeout, this, [this, limits] {
        m_bounded->breakOff(FetchFailure::Kind::Overdue,
                            QStringLiteral("No whole picture within %1 ms").arg(limits.deadlineMs));
    });
    m_deadline->start(limits.deadlineMs);
}

PictureFetch::~PictureFetch()
{
    // The abort below reports to no one: this object is going.
    if (m_reply)
        QObject::disconnect(m_reply.get(), nullptr, this, nullptr);
    m_bounded.reset();
    m_reply.reset();
}

void PictureFetch::finish()
{
    if (m_reported)
        return;
    // Set before any signal goes out, so a second call reports nothing.
    m_reported = true;
    m_deadline->stop();
    // Asked before the reply's own error, so that a break-off is reported with its own reason.
    if (m_bounded->brokenOff()) {
        emit failed(m_bounded->failure().message);
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        emit failed(m_reply->errorString());
        return;
    }
    QByteArray type = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Any other type, "text/html" for one, is replaced too, but the bytes are still delivered
    // through fetched.
    if (!type.startsWith("image/"))
        type = QByteArrayLiteral("application/octet-stream");
    emit fetched(m_bytes, type);
}

} // namespace quorvel

#include "net/BoundedReply.h"

#include "platform/SocketShutdown.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace quorvel {

namespace {

int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool successStatus(const QNetworkReply& reply)
{
    const int status = statusOf(reply);
    return status >= 200 && status < 300;
}

// Qt reads a head in a loop that ends only when its socket runs dry: against
// a server that keeps sending, aborting the reply never reaches that loop,
// and its thread would read (a core, a megabyte more each second) for as
// long as the server sends, the reply long gone. The reply's connections to
// that server (or the proxy it goes through) are shut at the system level
// instead, which ends the loop at once.
void shutRunawayConnections(const QNetworkReply& reply)
{
    const QUrl url = reply.url();
    QString host = url.host();
    int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    if (const QNetworkAccessManager* manager = reply.manager()) {
        const QNetworkProxy proxy = manager->proxy();
        if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
            host = proxy.hostName();
            port = proxy.port();
        }
    }
    const QHostAddress literal(host);
    const QList<QHostAddress> addresses = literal.isNull() ? QHostInfo::fromName(host).addresses()
                                                           : QList<QHostAddress>{literal};
    for (const QHostAddress& address : addresses)
        shutDownSocketsTo(address, quint16(port));
}

} // namespace

BoundedReply::BoundedReply(QNetworkReply& reply, qint64 cap, Sink sink, std::chrono::milliseconds headDeadline)
    : m_reply(reply), m_cap(cap), m_sink(std::move(sink))
{
    reply.setReadBufferSize(kReplyPieceBytes);
    connect(&reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkAnnouncedLength);
    connect(&reply, &QNetworkReply::readyRead, this, &BoundedReply::readArrived);
    // What arrived with the end is read before anyone else hears of it.
    connect(&reply, &QNetworkReply::finished, this, &BoundedReply::readArrived);

    m_headWait.setSingleShot(true);
    m_headWait.setInterval(headDeadline);
    connect(&m_headWait, &QTimer::timeout, this, [this, headDeadline] {
        breakOff(FetchFailure::Kind::Overdue,
                 QStringLiteral("No answer's head within %1 s").arg(headDeadline.count() / 1000.0));
        shutRunawayConnections(m_reply);
    });
    // Each hop of a redirect has a head of its own to wait for.
    connect(&reply, &QNetworkReply::redirected, &m_headWait, qOverload<>(&QTimer::start));
    connect(&reply, &QNetworkReply::finished, &m_headWait, &QTimer::stop);
    if (!reply.isFinished())
        m_headWait.start();
    connect(&reply, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError error) {
        // Qt stops unpacking a body that would grow past any real answer,
        // but the reply only finishes at its silence time-out. Broken off
        // once Qt is done telling of the error.
        if (error == QNetworkReply::UnknownContentError) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    breakOff(FetchFailure::Kind::Refused,
                             QStringLiteral("Answer refused: it unpacks far past any real answer"));
                },
                Qt::QueuedConnection);
        }
    });
}

void BoundedReply::headArrived()
{
    if (statusOf(m_reply) != 0)
        m_headWait.stop();
}

void BoundedReply::breakOff(FetchFailure::Kind kind, const QString& why)
{
    if (brokenOff())
        return;
    m_failure = FetchFailure{kind, statusOf(m_reply), why};
    m_reply.abort();
}

void BoundedReply::checkAnnouncedLength()
{
    headArrived();
    const QVariant announced = m_reply.header(QNetworkRequest::ContentLengthHeader);
    const qint64 cap = successStatus(m_reply) ? m_cap : kFailedBodyCap;
    if (announced.isValid() && announced.toLongLong() > cap)
        breakOff(FetchFailure::Kind::Overlong, QStringLiteral("Announced answer larger than %1 bytes").arg(cap));
}

void BoundedReply::readArrived()
{
    headArrived();
    while (!brokenOff() && m_reply.isOpen() && m_reply.bytesAvailable() > 0) {
        const QByteArray piece = m_reply.read(kReplyPieceBytes);
        if (!successStatus(m_reply)) {
            m_failedBodyBytes += piece.size();
            if (m_failedBodyBytes > kFailedBodyCap)
                breakOff(FetchFailure::Kind::Overlong,
                         QStringLiteral("Failure answer larger than %1 bytes").arg(kFailedBodyCap));
            continue;
        }
        m_bodyBytes += piece.size();
        if (m_bodyBytes > m_cap)
            breakOff(FetchFailure::Kind::Overlong, QStringLiteral("Answer larger than %1 bytes").arg(m_cap));
        else if (!piece.isEmpty() && !m_sink(piece))
            breakOff(FetchFailure::Kind::Refused, QStringLiteral("Answer not taken"));
    }
}

} // namespace quorvel

#include "net/BoundedReply.h"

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

} // namespace

BoundedReply::BoundedReply(QNetworkReply& reply, qint64 cap, Sink sink)
    : m_reply(reply), m_cap(cap), m_sink(std::move(sink))
{
    reply.setReadBufferSize(kReplyPieceBytes);
    connect(&reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkAnnouncedLength);
    connect(&reply, &QNetworkReply::readyRead, this, &BoundedReply::readArrived);
    // What arrived with the end is read before anyone else hears of it.
    connect(&reply, &QNetworkReply::finished, this, &BoundedReply::readArrived);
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
    const QVariant announced = m_reply.header(QNetworkRequest::ContentLengthHeader);
    const qint64 cap = successStatus(m_reply) ? m_cap : kFailedBodyCap;
    if (announced.isValid() && announced.toLongLong() > cap)
        breakOff(FetchFailure::Kind::Overlong, QStringLiteral("Announced answer larger than %1 bytes").arg(cap));
}

void BoundedReply::readArrived()
{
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

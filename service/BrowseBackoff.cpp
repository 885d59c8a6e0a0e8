#include "BrowseBackoff.h"

#include <QDateTime>
#include <algorithm>

namespace quorvel::service {

BrowseBackoff::BrowseBackoff(std::function<double()> random, qint64 probeLapseMs)
    : m_random(std::move(random)), m_probeLapseMs(probeLapseMs)
{
}

std::optional<BrowseBackoff::Ticket> BrowseBackoff::admit(qint64 nowMs)
{
    if (m_failures == 0)
        return m_opening;
    if (nowMs < m_openUntilMs)
        return std::nullopt;
    if (m_probeSentMs && nowMs - *m_probeSentMs < m_probeLapseMs)
        return std::nullopt;
    m_probeSentMs = nowMs;
    return m_opening;
}

void BrowseBackoff::succeeded(Ticket ticket)
{
    if (ticket != m_opening || m_failures == 0)
        return;
    m_failures = 0;
    m_probeSentMs.reset();
    ++m_opening;
}

void BrowseBackoff::failed(Ticket ticket, qint64 nowMs, std::optional<qint64> retryAfterMs)
{
    if (ticket != m_opening) {
        // A call of an earlier opening: it says nothing new, unless the
        // endpoint asks to be left alone for longer than planned.
        if (retryAfterMs && m_failures > 0)
            m_openUntilMs = std::max(m_openUntilMs, nowMs + std::clamp<qint64>(*retryAfterMs, 0, kLongestRetryAfterMs));
        return;
    }
    ++m_failures;
    ++m_opening;
    m_probeSentMs.reset();
    qint64 delayMs = 0;
    if (retryAfterMs) {
        delayMs = std::clamp<qint64>(*retryAfterMs, 0, kLongestRetryAfterMs);
    } else {
        const int doublings = std::min(m_failures - 1, 20);
        const qint64 ceiling = std::min(kLongestDelayMs, kFirstDelayMs << doublings);
        delayMs = ceiling / 2 + qint64(std::clamp(m_random(), 0.0, 1.0) * double(ceiling / 2));
    }
    m_openUntilMs = nowMs + delayMs;
}

void BrowseBackoff::abandoned(Ticket ticket)
{
    if (ticket == m_opening)
        m_probeSentMs.reset();
}

qint64 BrowseBackoff::heldForMs(qint64 nowMs) const
{
    return m_failures == 0 ? 0 : std::max<qint64>(0, m_openUntilMs - nowMs);
}

std::optional<qint64> retryAfterMsOf(const QByteArray& header, qint64 nowMs)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Longer than any delay honoured: the digits need not fit a number.
        if (text.size() > 9)
            return BrowseBackoff::kLongestRetryAfterMs;
        return text.toLongLong() * 1000;
    }
    // An HTTP date ends in "GMT", which Qt's reader of the same form does
    // not take: it reads the offset as a number.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(3) + QStringLiteral("+0000");
    const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return std::max<qint64>(0, when.toMSecsSinceEpoch() - nowMs);
}

} // namespace quorvel::service

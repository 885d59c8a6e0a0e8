#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace quorvel::service {

// When calls to one endpoint of the marketplace may go out again after it
// failed: a circuit breaker with exponential back-off. Closed, every call
// goes out. A failure opens it for a delay: the endpoint's Retry-After
// when it gave one, else one doubling from kFirstDelayMs up to
// kLongestDelayMs, drawn between half of it and all of it so that
// instances do not come back in step. Once the delay has passed, one call
// goes out as the probe while the others are still held; its outcome
// closes the breaker or opens it again for longer. Times are the caller's
// clock; nothing here waits.
class BrowseBackoff
{
public:
    static constexpr qint64 kFirstDelayMs = 2000;
    static constexpr qint64 kLongestDelayMs = 5 * 60 * 1000;
    // A Retry-After is honoured up to this long, whatever it asks.
    static constexpr qint64 kLongestRetryAfterMs = 60 * 60 * 1000;

    // Which opening of the breaker a call was let through in: only the
    // outcome of a call of the current one counts, so the calls that were
    // under way when the endpoint began to fail open it once, not once each.
    using Ticket = quint64;

    // random gives numbers in [0, 1); probeLapseMs: a probe that has not
    // reported after this long is taken as lost, and another may go out.
    BrowseBackoff(std::function<double()> random, qint64 probeLapseMs);

    // A ticket when a call may go out at nowMs (the probe, while the
    // breaker is open and its delay has passed); nothing while it holds.
    std::optional<Ticket> admit(qint64 nowMs);
    void succeeded(Ticket ticket);
    // retryAfterMs: how long the endpoint asked to be left alone, if it did.
    void failed(Ticket ticket, qint64 nowMs, std::optional<qint64> retryAfterMs = std::nullopt);
    // The call let through did not go out after all (the day's budget was
    // spent meanwhile): another may be the probe.
    void abandoned(Ticket ticket);

    // How much longer calls are held at nowMs; 0 when one may go out.
    qint64 heldForMs(qint64 nowMs) const;
    // Failures since the breaker was last closed.
    int failures() const { return m_failures; }

private:
    std::function<double()> m_random;
    qint64 m_probeLapseMs;
    Ticket m_opening = 0;
    int m_failures = 0;
    qint64 m_openUntilMs = 0;
    std::optional<qint64> m_probeSentMs;
};

// A Retry-After header in milliseconds from nowMs: whole seconds, or an
// HTTP date; nothing for a header that is neither.
std::optional<qint64> retryAfterMsOf(const QByteArray& header, qint64 nowMs);

} // namespace quorvel::service

#pragma once

#include "net/FetchResult.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

namespace quorvel {

// The most of a body that waits in a reply at a time: with its read buffer
// limited to this, Qt stops taking bytes from the socket until they are read.
inline constexpr qint64 kReplyPieceBytes = 64 * 1024;
// What the body of a failed answer (any status but 2xx) may bring before the
// transfer is broken off. Nobody reads it.
inline constexpr qint64 kFailedBodyCap = 64 * 1024;

// How long the head of an answer (status line and header lines) may take to
// come, from the request (or a redirect) on. Qt reads a head without a limit,
// byte by byte: an endless header line holds a core and grows by about a
// megabyte a second until this ends it. Long enough for a server that thinks
// before it answers.
inline constexpr std::chrono::milliseconds kHeadDeadline{30000};

// Keeps one reply's body within its cap as it arrives, not after. Made right
// after the request is sent: it limits the reply's read buffer, reads each
// piece as it comes, hands the pieces of a success answer to the sink, and
// counts and drops those of any other answer. It aborts the reply at the
// first byte past the cap (kFailedBodyCap for a failed answer), when the
// answer announces a longer body, when the sink refuses a piece, when no
// head has come within the head deadline, and at once when the body cannot
// be unpacked (Qt's guard against a compression bomb, after which the reply
// would otherwise wait for its silence time-out).
class BoundedReply final : public QObject
{
public:
    // Takes one piece of a success answer's body; false stops the transfer.
    using Sink = std::function<bool(QByteArrayView piece)>;

    BoundedReply(QNetworkReply& reply, qint64 cap, Sink sink, std::chrono::milliseconds headDeadline = kHeadDeadline);

    // Aborts the reply with the reason, unless it was broken off already.
    // The failure carries the answer's status when one had come.
    void breakOff(FetchFailure::Kind kind, const QString& why);
    bool brokenOff() const { return m_failure.has_value(); }
    // Why it was broken off; only while brokenOff().
    const FetchFailure& failure() const { return *m_failure; }
    // Bytes of a success answer's body handed to the sink so far.
    qint64 bodyBytes() const { return m_bodyBytes; }

private:
    void headArrived();
    void checkAnnouncedLength();
    void readArrived();

    QNetworkReply& m_reply;
    const qint64 m_cap;
    const Sink m_sink;
    qint64 m_bodyBytes = 0;
    qint64 m_failedBodyBytes = 0;
    std::optional<FetchFailure> m_failure;
    QTimer m_headWait;
};

} // namespace quorvel

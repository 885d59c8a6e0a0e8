#pragma once

#include "net/FetchResult.h"

#include <QByteArrayView>
#include <QNetworkRequest>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

class QFileDevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace quorvel {

// Limits of one GET. A stalled server, a server that drips its answer or an
// endless body can never hold a caller: an attempt fails when it moves no
// byte for transferTimeout, at the first byte of its body past maxBodyBytes
// (of a failed answer's body past kFailedBodyCap), and when it outlives its
// deadline. A text answer must be whole within textDeadline. A file download
// may take fileGrace plus one second for every minFileBytesPerSecond bytes of
// a success answer it has received: the deadline grows with that body, and
// after the grace the average rate may not fall below that floor.
struct FetchOptions
{
    std::chrono::milliseconds transferTimeout{60000};
    qint64 maxBodyBytes = 0; // 0: the routine's own default
    std::chrono::milliseconds textDeadline{120000};
    std::chrono::milliseconds fileGrace{120000};
    qint64 minFileBytesPerSecond = 4096;
    // When set and it turns true, the running attempt is aborted at the next
    // piece of the answer (or within 50 ms while none comes), the routine
    // fails, and no further attempt is made (program end, a user's stop).
    const std::atomic<bool>* cancel = nullptr;
    // When set, told the bytes received so far and the expected total (-1
    // when unknown) as the body arrives.
    std::function<void(qint64 received, qint64 total)> progress;
};

inline constexpr qint64 kDefaultTextBodyCap = 16LL * 1024 * 1024;
inline constexpr qint64 kDefaultFileBodyCap = 512LL * 1024 * 1024;

// GETs the address with the caller's client (it must belong to the calling
// thread; the call blocks in a local event loop). Applies the proxy when it
// is on, follows redirects, tries a second time at once after a failure.
// Returns the first success answer as textAnswer hands it over, or why the
// last attempt failed ("Connection refused", "HTTP 503 Service Unavailable",
// ...).
FetchResult fetchText(const QString& address, QNetworkAccessManager& client, const FetchOptions& options = {});

// As fetchText, writing the body into the open file from its current
// position. A second attempt starts again from that position, so a broken
// first attempt never leaves its partial body in front of the full one.
// True when an attempt succeeded and wrote at least one byte.
bool fetchToFile(const QString& address, QNetworkAccessManager& client, QFileDevice& file,
                 const FetchOptions& options = {});

// Puts the proxy of the current snapshot on the client when the proxy is on.
// False, with nothing sent, when its port is no port number: a request never
// goes out past the proxy the user asked for.
bool applyProxy(QNetworkAccessManager& client);

// Whether the reply's HTTP status is a success (2xx).
bool isSuccessStatus(const QNetworkReply& reply);

// A GET as every request of the program goes out: its user agent and Accept
// header, at most ten redirects, and broken off after `silence` without a byte.
QNetworkRequest programRequest(const QUrl& address, std::chrono::milliseconds silence);

// Whether a file download that has run `elapsed` and received `received`
// bytes has outlived the time it may take under `options`.
bool fileDeadlinePassed(std::chrono::milliseconds elapsed, qint64 received, const FetchOptions& options);
// The rule itself: `grace`, plus one second for every `minBytesPerSecond`
// bytes received. Past the grace the average rate may not fall below that
// floor; a transfer of a known size has a deadline by it.
bool rateFloorPassed(std::chrono::milliseconds elapsed, qint64 received, std::chrono::milliseconds grace,
                     qint64 minBytesPerSecond);

// Lines joined with CR LF, cut at the first NUL, blanks and control
// characters trimmed from both ends.
QString normaliseFetchedText(const QString& body);

// The body of a success answer as the program's text fetches hand it over:
// decoded as the answer says it is encoded (decodeAnswer: its Content-Type,
// else its XML declaration, else UTF-8) and normalised; an Empty failure
// when nothing is left.
FetchResult textAnswer(QByteArrayView body, QByteArrayView contentType = {});

// Why a finished reply brought no answer, short enough for a notice: the
// status line of a failed answer, else the network's own word ("Connection
// refused").
FetchFailure failureOf(const QNetworkReply& reply);

// The failure of a request that applyProxy kept from going out.
FetchFailure unusableProxyFailure();

// The failure of a request that a stop kept from going out or broke off.
FetchFailure cancelledFailure();

} // namespace quorvel

#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

class QFileDevice;
class QNetworkAccessManager;

namespace quorvel {

// Limits of one GET. A stalled server or an endless body can never hold a
// caller: an attempt that moves no byte for transferTimeout fails, and so
// does one whose body grows past maxBodyBytes.
struct FetchOptions
{
    std::chrono::milliseconds transferTimeout{60000};
    qint64 maxBodyBytes = 0;  // 0: the routine's own default
    // When set and it turns true, the running attempt is aborted and no
    // further attempt is made (program end).
    const std::atomic<bool>* cancel = nullptr;
    // When set, told the bytes received so far and the expected total (-1
    // when unknown) as the body arrives.
    std::function<void(qint64 received, qint64 total)> progress;
};

inline constexpr qint64 kDefaultTextBodyCap = 16LL * 1024 * 1024;
inline constexpr qint64 kDefaultFileBodyCap = 512LL * 1024 * 1024;
inline const QString kFetchError = QStringLiteral("ERROR");

// GETs the address with the caller's client (it must belong to the calling
// thread; the call blocks in a local event loop). Applies the proxy when it
// is on, follows redirects, tries a second time at once after a failure.
// Returns the normalised body, or "ERROR" when both attempts failed or the
// body normalises to nothing.
QString FetchText(const QString& address, QNetworkAccessManager& client,
                  const FetchOptions& options = {});

// As FetchText, writing the body into the open file from its current
// position. A second attempt starts again from that position, so a broken
// first attempt never leaves its partial body in front of the full one.
// True when an attempt succeeded and wrote at least one byte.
bool FetchToFile(const QString& address, QNetworkAccessManager& client, QFileDevice& file,
                 const FetchOptions& options = {});

// Lines joined with CR LF, cut at the first NUL, blanks and control
// characters trimmed from both ends.
QString NormaliseFetchedText(const QString& body);

} // namespace quorvel

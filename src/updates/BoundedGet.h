#pragma once

#include "net/BoundedReply.h"
#include "net/FetchResult.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QUrl;

namespace quorvel {

// Limits of one GET: nothing from the server is held beyond them, since every
// byte of an answer is counted as it arrives, a failed answer's body too.
struct GetLimits
{
    qint64 bodyCap = 0; // a longer successful body fails
    std::chrono::milliseconds silence{30000}; // no byte for this long fails
    std::chrono::milliseconds deadline{0}; // the whole request; 0: none
    // A server that drips its answer: past `grace`, an average below this
    // many bytes a second of the body fails (see rateFloorPassed); 0: no floor.
    qint64 minBytesPerSecond = 0;
    std::chrono::milliseconds grace{0};
    const std::atomic<bool>* cancel = nullptr; // turning true breaks the request off
};

// Where a successful answer's body goes as it arrives.
struct GetSink
{
    std::function<bool(const QByteArray& piece)> take; // false stops the request
    std::function<void(qint64 total)> begin; // once: the announced total, 0 if none
    std::function<void(qint64 received)> progress; // bytes so far
};

// One GET with the caller's client (it must belong to the calling thread; the
// call runs a local event loop). Redirects are followed over http and https,
// never from https down to http. Succeeds (with the body in the sink) when
// the answer came whole with a success status and every piece was taken.
// The proxy is the caller's business: set it on the client or not.
FetchResult boundedGet(QNetworkAccessManager& client, const QUrl& address, const GetLimits& limits,
                       const GetSink& sink);

// A short text answer: up to two attempts; the first success answer as
// textAnswer hands it over, else why the last attempt failed.
FetchResult boundedGetText(QNetworkAccessManager& client, const QUrl& address, const GetLimits& limits);

} // namespace quorvel

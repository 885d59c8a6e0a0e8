#pragma once

#include <QString>
#include <utility>

namespace quorvel {

// Why a GET brought no answer to use.
struct FetchFailure
{
    enum class Kind {
        Cancelled, // a stop was asked for; no further attempt is made
        NotSent, // nothing went out: the proxy the user asked for cannot be used
        Network, // no whole answer: refused, no such host, silence past the time-out, connection broken
        HttpStatus, // the server answered with a status other than 2xx
        Overlong, // the answer ran past its size cap
        Overdue, // the answer was not whole within its deadline
        Refused, // the program turned the answer down: a redirect it does not follow, a piece it could not keep
        Empty, // a success answer with nothing in it
    };

    Kind kind = Kind::Network;
    int httpStatus = 0; // the status of an answer that came; 0 when none came or it is not known
    QString message; // short enough for a notice: "Connection refused", "HTTP 503 Service Unavailable"
};

// What a GET brought: the body of a success answer, or why there is none.
// A body is a body whatever it reads. A GET that hands its body to a sink
// as it arrives succeeds with an empty body here.
class FetchResult
{
public:
    static FetchResult withBody(QString body)
    {
        FetchResult result;
        result.m_body = std::move(body);
        result.m_succeeded = true;
        return result;
    }
    static FetchResult withFailure(FetchFailure failure)
    {
        FetchResult result;
        result.m_failure = std::move(failure);
        return result;
    }

    bool succeeded() const { return m_succeeded; }
    // The answer; empty after a failure.
    const QString& body() const { return m_body; }
    // Why it failed; meaningless after a success.
    const FetchFailure& failure() const { return m_failure; }

private:
    FetchResult() = default;

    QString m_body;
    FetchFailure m_failure;
    bool m_succeeded = false;
};

} // namespace quorvel

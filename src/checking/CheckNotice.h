#pragma once

#include <QString>
#include <variant>

namespace quorvel {

// What a check has to tell the user besides its new items and price drops:
// what happened, with the facts as the check got them. notices/ words the
// notice; nothing here is markup, and text from the service is as received.
struct CheckNotice
{
    // The alert has neither keywords nor a category: nothing was asked.
    struct Refused
    { };
    // No usable answer from the search service, its retry included: the host
    // it asked and why that failed.
    struct NoAnswer
    {
        QString host;
        QString reason;
    };
    // An answer came but could not be read; cause completes "The answer could
    // not be read: " (see AnswerProblems.h).
    struct UnreadableAnswer
    {
        QString cause;
    };
    // The service answered with an error, in its own codes and words.
    struct ServiceError
    {
        QString errorCode;
        QString severityCode;
        QString longMessage;
    };
    // The service found more items than one answer holds: the page size and
    // the total it gave.
    struct TooManyResults
    {
        int pageSize = 0;
        QString totalItems;
    };

    // The database did not take the check's results whole: how many items it
    // could not store (0: the rest of the writes failed) and why, in plain
    // words.
    struct NotStored
    {
        int unstoredItems = 0;
        QString reason;
    };

    QString alertName;
    qint32 alertId = 0;
    std::variant<Refused, NoAnswer, UnreadableAnswer, ServiceError, TooManyResults, NotStored> what;
};

} // namespace quorvel

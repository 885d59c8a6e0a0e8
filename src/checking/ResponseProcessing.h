#pragma once

#include "checking/AuctionItem.h"
#include "checking/SearchRequest.h"

#include <QString>

namespace quorvel {

class CheckSession;

// Stores the items of a search response that lie inside the request's time
// window under the alert (item.parent), as "new" or refreshed as "seen",
// each with the run token (item.token), sweeps the alert's rows without that
// token and reports new items; or, for an error answer, shows the error and
// sends the error report. Then warns when the service found more than a page.
//
// The items, the sweep and the count of new rows are written in one
// transaction, so a check interrupted during its writes changes nothing. An
// answer that cannot be read, a time that cannot be read or a stop request
// ends the processing where it stands: items already handled stay written,
// nothing is swept, and only their price drops are reported. Returns why the answer could
// not be read (completing "The answer could not be read: ", see
// AnswerProblems.h) for the caller to tell the user; empty when it was read or
// the check was stopped.
QString processResponse(const QString& response, const QString& alertName, const CheckRequest& request,
                        AuctionItem& item, CheckSession& session);

} // namespace quorvel

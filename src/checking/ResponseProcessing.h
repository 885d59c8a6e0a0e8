#pragma once

#include "checking/AuctionItem.h"
#include "checking/FoundItems.h"
#include "checking/SearchRequest.h"

#include <QDateTime>
#include <QString>

namespace quorvel {

// What the response processing needs from the check that runs it: the
// reports for the main window (the check worker hands them over and waits;
// tests record them), the check's own HTTP client, the clock and the stop
// request of program end.
class CheckSession
{
public:
    virtual ~CheckSession() = default;

    virtual void showStatus(const QString& text) = 0;
    virtual void showNotice(const QString& noticeText) = 0;
    virtual void playAlertSound() = 0;
    // The new items of the check, after the sound. By default the new-items
    // notice.
    virtual void showNewItems(const NewItems& found);
    // An item seen before got cheaper (alerts that ask for it). By default
    // the price-drop notice.
    virtual void showPriceDrop(const PriceDrop& drop);
    // A GET through the check's client; the answer or "ERROR".
    virtual QString fetchText(const QString& address) = 0;
    // The local clock.
    virtual QDateTime now() const = 0;
    virtual bool stopRequested() const = 0;
};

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
// nothing is swept, nothing further is reported. Returns why the answer could
// not be read (completing "The answer could not be read: ", see
// AnswerProblems.h) for the caller to tell the user; empty when it was read or
// the check was stopped.
QString processResponse(const QString& response, const QString& alertName, const CheckRequest& request,
                        AuctionItem& item, CheckSession& session);

} // namespace quorvel

#pragma once

#include "checking/CheckNotice.h"
#include "checking/FoundItems.h"
#include "net/FetchResult.h"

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
    virtual void showNotice(const CheckNotice& notice) = 0;
    virtual void playAlertSound() = 0;
    // The new items of the check, after the sound.
    virtual void showNewItems(const NewItems& found) = 0;
    // An item seen before got cheaper (alerts that ask for it).
    virtual void showPriceDrop(const PriceDrop& drop) = 0;
    // A GET through the check's client.
    virtual FetchResult fetchText(const QString& address) = 0;
    // The local clock.
    virtual QDateTime now() const = 0;
    virtual bool stopRequested() const = 0;
};

} // namespace quorvel

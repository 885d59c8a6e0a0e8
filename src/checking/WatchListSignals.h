#pragma once

#include <QObject>

namespace quorvel {

// Tells the windows that the set of watched auctions changed (one watched or
// no longer watched, by any window), so the reminders and the "Watched"
// view read it again. One for the program; lives on the main thread.
class WatchListSignals : public QObject
{
    Q_OBJECT
public:
    static WatchListSignals& instance();

signals:
    void changed();
};

} // namespace quorvel

#pragma once

#include "checking/CheckSession.h"
#include "notices/NoticeTexts.h"

#include <QStringList>

namespace quorvel::test {

// Records what the response processing reports, in order: "status:<text>",
// "notice:<markup>" (every notice, new items and price drops included, as
// the user reads it), "sound", "fetch:<address>". The clock stands still and
// a stop can be asked for after a number of items.
class RecordingSession : public CheckSession
{
public:
    QStringList calls;
    NewItems lastNewItems; // as the last showNewItems got them
    QDateTime clock{QDate(2020, 6, 15), QTime(12, 0)};
    int itemsBeforeStop = -1; // -1: never stop

    void showStatus(const QString& text) override { calls << QStringLiteral("status:") + text; }
    void showNotice(const CheckNotice& notice) override { calls << QStringLiteral("notice:") + noticeMarkup(notice); }
    void playAlertSound() override { calls << QStringLiteral("sound"); }
    void showNewItems(const NewItems& found) override
    {
        lastNewItems = found;
        calls << QStringLiteral("notice:") + newItemsNotice(found.alertName, found.alertId, found.count);
    }
    void showPriceDrop(const PriceDrop& drop) override { calls << QStringLiteral("notice:") + priceDropNotice(drop); }
    FetchResult fetchText(const QString& address) override
    {
        calls << QStringLiteral("fetch:") + address;
        return FetchResult::withBody(QStringLiteral("OK"));
    }
    QDateTime now() const override { return clock; }
    bool stopRequested() const override { return itemsBeforeStop >= 0 && m_asked++ >= itemsBeforeStop; }

private:
    mutable int m_asked = 0;
};

} // namespace quorvel::test

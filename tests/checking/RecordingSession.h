#pragma once

#include "checking/CheckSession.h"

#include <QStringList>

namespace quorvel::test {

// Records what the response processing reports, in order: "status:<text>",
// "notice:<markup>", "sound", "fetch:<address>". The clock stands still and
// a stop can be asked for after a number of items.
class RecordingSession : public CheckSession
{
public:
    QStringList calls;
    QDateTime clock{QDate(2020, 6, 15), QTime(12, 0)};
    int itemsBeforeStop = -1; // -1: never stop

    void showStatus(const QString& text) override { calls << QStringLiteral("status:") + text; }
    void showNotice(const QString& noticeText) override { calls << QStringLiteral("notice:") + noticeText; }
    void playAlertSound() override { calls << QStringLiteral("sound"); }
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

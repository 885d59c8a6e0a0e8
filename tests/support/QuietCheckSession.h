#pragma once

#include "checking/CheckSession.h"

#include <QDateTime>
#include <utility>

namespace quorvel::test {

// A check session that reports to no one: response processing run for its
// effect on the store alone (benchmarks, fuzzing, kill tests). Every fetch
// gets `fetched`; the clock stands at `now`.
class QuietCheckSession : public CheckSession
{
public:
    explicit QuietCheckSession(QDateTime now, FetchResult fetched = FetchResult::withBody(QStringLiteral("OK")))
        : m_now(std::move(now)), m_fetched(std::move(fetched))
    {
    }
    void showStatus(const QString&) override { }
    void showNotice(const CheckNotice&) override { }
    void playAlertSound() override { }
    void showNewItems(const NewItems&) override { }
    void showPriceDrop(const PriceDrop&) override { }
    FetchResult fetchText(const QString&) override { return m_fetched; }
    QDateTime now() const override { return m_now; }
    bool stopRequested() const override { return false; }

private:
    QDateTime m_now;
    FetchResult m_fetched;
};

} // namespace quorvel::test

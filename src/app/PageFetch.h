#pragma once

#include "base/WorkerChannel.h"

#include <QObject>
#include <QThread>
#include <QUrl>
#include <memory>

namespace quorvel {

// Fetches one page in the background with the program's own HTTP client,
// bounded as every fetch is but never through the proxy settings (the pages
// shown embedded are not given them), and reports on the thread that made
// it. Destroying it aborts a fetch still running.
class PageFetch : public QObject
{
    Q_OBJECT
public:
    explicit PageFetch(const QUrl& address, QObject* parent = nullptr);
    ~PageFetch() override;

    void start();
    const QUrl& address() const { return m_address; }

signals:
    void fetched(const QString& html);
    void failed();

private:
    QUrl m_address;
    WorkerChannel m_channel{this};
    std::unique_ptr<QThread> m_thread;
};

} // namespace quorvel

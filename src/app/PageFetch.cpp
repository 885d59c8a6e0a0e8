#include "app/PageFetch.h"

#include "checking/Fetch.h"
#include "updates/BoundedGet.h"

#include <QNetworkAccessManager>

namespace quorvel {

namespace {
constexpr std::chrono::milliseconds kPageSilence{60000};
constexpr std::chrono::milliseconds kPageDeadline{120000};
} // namespace

PageFetch::PageFetch(const QUrl& address, QObject* parent) : QObject(parent), m_address(address) { }

PageFetch::~PageFetch()
{
    if (!m_thread)
        return;
    m_channel.detach();
    m_thread->wait();
}

void PageFetch::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] {
        // The client belongs to this thread, and no proxy is put on it.
        QNetworkAccessManager client;
        GetLimits limits;
        limits.bodyCap = kDefaultTextBodyCap;
        limits.silence = kPageSilence;
        limits.deadline = kPageDeadline;
        limits.cancel = m_channel.stopFlag();
        const FetchResult page = boundedGetText(client, m_address, limits);
        m_channel.post([this, page] {
            if (page.succeeded())
                emit fetched(page.body());
            else
                emit failed();
        });
    }));
    m_thread->setObjectName(QStringLiteral("PageFetch"));
    m_thread->start();
}

} // namespace quorvel

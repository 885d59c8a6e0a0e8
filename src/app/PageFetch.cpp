#include "app/PageFetch.h"

#include "checking/Fetch.h"

#include <QNetworkAccessManager>

namespace quorvel {

PageFetch::PageFetch(const QUrl& address, QObject* parent)
    : QObject(parent), m_address(address)
{
}

PageFetch::~PageFetch()
{
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
}

void PageFetch::start()
{
    if (m_thread)
        return;
    const QString address = m_address.toString(QUrl::FullyEncoded);
    m_thread.reset(QThread::create([this, address] {
        // The client belongs to this thread, as the fetch routines require.
        QNetworkAccessManager client;
        FetchOptions options;
        options.cancel = &m_cancel;
        const QString body = FetchText(address, client, options);
        if (m_cancel)
            return;
        QMetaObject::invokeMethod(this, [this, body] {
            if (body == kFetchError)
                emit failed();
            else
                emit fetched(body);
        }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("PageFetch"));
    m_thread->start();
}

} // namespace quorvel

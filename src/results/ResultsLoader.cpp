/*
 * Reads kept results and writes their page on a worker thread, then hands both outcomes back
 * through queued calls. request stores the newest request and starts it if no thread exists;
 * otherwise pageDone starts it when the running load ends. The serial, touched only on the
 * object's own thread, decides whether an outcome is still wanted.
 */
#include "results/ResultsLoader.h"

#include "results/ResultsPage.h"

#include <QThread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvel {

ResultsLoader::ResultsLoader(RowsReport rowsRead, PageReport pageWritten, QObject* parent)
    : QObject(parent), m_rowsRead(std::move(rowsRead)), m_pageWritten(std::move(pageWritten))
{
}

ResultsLoader::~ResultsLoader()
{
    // Destroying a running QThread is fatal. Queued calls not yet delivered are dropped along with
    // this object.
    if (m_thread)
        m_thread->wait();
}

void ResultsLoader::request(ResultsRequest request)
{
    m_waiting = std::move(request);
    // Makes the running load stale: started under serial 4, it finds 5 and reports nothing, though
    // it still writes its page.
    ++m_serial;
    if (!m_thread)
        startWaiting();
}

void ResultsLoader::cancel()
{
    m_waiting.reset();
    ++m_serial;
}

void ResultsLoader::startWaiting()
{
    if (!m_waiting)
        return;
    ResultsRequest request = std::move(*m_waiting);
    m_waiting.reset();
    const quint64 serial = m_serial;
    // The thread's database connection closes when the thread ends.
    m_thread.reset(QThread::create([this, serial, request = std::move(request)] {
        auto rows = std::make_shared<const std::vector<ResultRow>>(
            loadKeptResults(request.alertId, request.buyItNow, request.window, request.now));
        QMetaObject::invokeMethod(
            this, [this, serial, loaded = LoadedResults{request, rows}]() { rowsArrived(serial, loaded); },
            Qt::QueuedConnection);
        WrittenPage page;
        page.written = writeResultsPage(request.pagePath, buildResultsPage(request.templateText, *rows), &page.error);
#ifdef __GLIBC__
        // The page's text, some megabytes for thousands of rows, is gone:
        // its memory goes back to the system rather than staying with this
        // thread's allocator until the next load.
        malloc_trim(0);
#endif
        QMetaObject::invokeMethod(
            this, [this, serial, page = std::move(page)]() { pageDone(serial, page); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("ResultsLoad"));
    m_thread->start();
}

void ResultsLoader::rowsArrived(quint64 serial, LoadedResults loaded)
{
    if (serial == m_serial)
        m_rowsRead(std::move(loaded));
}

void ResultsLoader::pageDone(quint64 serial, WrittenPage page)
{
    // The queued call can arrive before the thread has quite finished, and it must have ended
    // before it is deleted.
    m_thread->wait();
    m_thread.reset();
    if (serial == m_serial)
        m_pageWritten(std::move(page));
    // Does nothing if the report just made has already started a new request.
    startWaiting();
}

} // namespace quorvel

#include "results/ResultsLoader.h"

#include "results/ResultsPage.h"

#include <QThread>

namespace quorvel {

LoadedResults loadResultsAndPage(const ResultsRequest& request)
{
    LoadedResults loaded;
    loaded.request = request;
    loaded.rows = loadKeptResults(request.alertId, request.buyItNow, request.window, request.now);
    loaded.pageWritten = writeResultsPage(request.pagePath, buildResultsPage(request.templateText, loaded.rows),
                                          &loaded.pageError);
    return loaded;
}

ResultsLoader::ResultsLoader(Report report, QObject* parent) : QObject(parent), m_report(std::move(report)) { }

ResultsLoader::~ResultsLoader()
{
    if (m_thread)
        m_thread->wait();
}

void ResultsLoader::request(ResultsRequest request)
{
    m_waiting = std::move(request);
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
        LoadedResults loaded = loadResultsAndPage(request);
        QMetaObject::invokeMethod(
            this, [this, serial, loaded = std::move(loaded)]() mutable { finished(serial, std::move(loaded)); },
            Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("ResultsLoad"));
    m_thread->start();
}

void ResultsLoader::finished(quint64 serial, LoadedResults loaded)
{
    m_thread->wait();
    m_thread.reset();
    if (serial == m_serial)
        m_report(std::move(loaded));
    startWaiting();
}

} // namespace quorvel

#include "results/ResultsSchemeHandler.h"

#include "base/Logging.h"
#include "results/ViewPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QWebEngineUrlScheme>
#include <utility>

namespace quorvel {

namespace {

void replyWith(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QByteArray& bytes)
{
    // The buffer lives as long as the job that reads it.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(contentType, buffer);
}

void refuse(QWebEngineUrlRequestJob* job, const QUrl& source, const QString& why)
{
    logMessage(lcResults, QStringLiteral("Picture not shown: ") + source.toString() + QStringLiteral(": ") + why);
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
}

// The picture types the program reads, which are all it passes to the view.
QByteArray acceptedPictureTypes()
{
    QByteArrayList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(type);
    return types.join(", ");
}

} // namespace

ResultsSchemeHandler::ResultsSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_network(new QNetworkAccessManager(this))
{
    m_limits.acceptedTypes = acceptedPictureTypes();
    // A page's pictures are made smaller one or two at a time, beside the
    // window: a large one takes longer to decode than the window may wait.
    m_fitting.setMaxThreadCount(2);
}

void ResultsSchemeHandler::setPictureLimits(const PictureLimits& limits)
{
    const QByteArray accepted = m_limits.acceptedTypes;
    m_limits = limits;
    m_limits.acceptedTypes = accepted;
}

void ResultsSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme scheme(kResultsScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void ResultsSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl address = job->requestUrl();
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (const auto page = ResultsViewPages::pageNumberOf(address)) {
        if (m_holding)
            m_waitingPages.emplace_back(job, *page);
        else
            servePage(job, *page);
        return;
    }
    if (const auto source = ResultsViewPages::pictureSourceOf(address)) {
        servePicture(job, *source);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
}

void ResultsSchemeHandler::setPages(ResultsViewPages pages)
{
    m_pages = std::move(pages);
    m_holding = false;
    const auto waiting = std::exchange(m_waitingPages, {});
    for (const auto& [job, page] : waiting) {
        if (job)
            servePage(job, page);
    }
}

void ResultsSchemeHandler::servePage(QWebEngineUrlRequestJob* job, int page)
{
    if (const auto html = m_pages.pageHtml(page))
        replyWith(job, QByteArrayLiteral("text/html;charset=utf-8"), html->toUtf8());
    else
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void ResultsSchemeHandler::servePicture(QWebEngineUrlRequestJob* job, const QUrl& source)
{
    // The fetch goes with the job: a page left or a view closed aborts it.
    auto* fetch = new PictureFetch(*m_network, source, m_limits, job);
    connect(fetch, &PictureFetch::fetched, job, [this, job, source](const QByteArray& bytes) {
        const QPointer<QWebEngineUrlRequestJob> waiting(job);
        m_fitting.start([this, waiting, bytes, source] {
            const ViewPicture picture = viewPicture(bytes);
            // Back on the window's thread, where the job lives, if it still does.
            QMetaObject::invokeMethod(
                this,
                [waiting, picture, source] {
                    if (!waiting)
                        return;
                    if (picture.problem.isEmpty())
                        replyWith(waiting, picture.contentType, picture.bytes);
                    else
                        refuse(waiting, source, picture.problem);
                },
                Qt::QueuedConnection);
        });
    });
    connect(fetch, &PictureFetch::failed, job, [job, source](const QString& why) { refuse(job, source, why); });
}

} // namespace quorvel

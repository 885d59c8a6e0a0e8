#include "results/ResultsSchemeHandler.h"

#include "base/Logging.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quorvel {

namespace {

void replyWith(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QByteArray& bytes)
{
    // The buffer lives as long as the job that reads it.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(contentType, buffer);
}

} // namespace

ResultsSchemeHandler::ResultsSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_network(new QNetworkAccessManager(this))
{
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
        if (const auto html = m_pages.pageHtml(*page))
            replyWith(job, QByteArrayLiteral("text/html;charset=utf-8"), html->toUtf8());
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (const auto source = ResultsViewPages::pictureSourceOf(address)) {
        servePicture(job, *source);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
}

void ResultsSchemeHandler::servePicture(QWebEngineUrlRequestJob* job, const QUrl& source)
{
    // The fetch goes with the job: a page left or a view closed aborts it.
    auto* fetch = new PictureFetch(*m_network, source, m_limits, job);
    connect(fetch, &PictureFetch::fetched, job,
            [job](const QByteArray& bytes, const QByteArray& contentType) { replyWith(job, contentType, bytes); });
    connect(fetch, &PictureFetch::failed, job, [job, source](const QString& why) {
        logMessage(lcResults, QStringLiteral("Picture not shown: ") + source.toString() + QStringLiteral(": ") + why);
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
    });
}

} // namespace quorvel

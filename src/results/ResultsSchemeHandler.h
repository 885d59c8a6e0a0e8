#pragma once

#include "results/PictureFetch.h"
#include "results/ResultsViewPages.h"

#include <QThreadPool>
#include <QWebEngineUrlSchemeHandler>

class QNetworkAccessManager;

namespace quorvel {

// Serves the results view's scheme: its pages from the rows on view, held
// here rather than in the engine's document, and its pictures through the
// program's own bounded client, made small before the engine sees them, so
// no picture can grow the engine without bound. Anything else it is asked
// for fails.
class ResultsSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit ResultsSchemeHandler(QObject* parent = nullptr);

    void setPages(ResultsViewPages pages) { m_pages = std::move(pages); }
    const ResultsViewPages& pages() const { return m_pages; }
    // The types accepted stay those the program reads.
    void setPictureLimits(const PictureLimits& limits);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Registers the scheme with the engine; before the application exists.
    static void registerScheme();

private:
    void servePicture(QWebEngineUrlRequestJob* job, const QUrl& source);

    ResultsViewPages m_pages;
    PictureLimits m_limits;
    QNetworkAccessManager* m_network = nullptr;
    QThreadPool m_fitting; // last: waits for its pictures before the rest goes
};

} // namespace quorvel

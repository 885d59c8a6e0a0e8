#pragma once

#include "results/PictureFetch.h"
#include "results/ResultsViewPages.h"

#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <vector>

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

    // Pages asked for from now on wait for the next setPages: the view can
    // start its renderer while the rows are still being read.
    void holdPages() { m_holding = true; }
    // Serves these pages from now on, the waiting requests first.
    void setPages(ResultsViewPages pages);
    bool holdingPages() const { return m_holding; }
    const ResultsViewPages& pages() const { return m_pages; }
    // The types accepted stay those the program reads.
    void setPictureLimits(const PictureLimits& limits);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Registers the scheme with the engine; before the application exists.
    static void registerScheme();

private:
    void servePage(QWebEngineUrlRequestJob* job, int page);
    void servePicture(QWebEngineUrlRequestJob* job, const QUrl& source);

    ResultsViewPages m_pages;
    bool m_holding = false;
    // Gone from here when the engine drops them (a page left, a view closed).
    std::vector<std::pair<QPointer<QWebEngineUrlRequestJob>, int>> m_waitingPages;
    PictureLimits m_limits;
    QNetworkAccessManager* m_network = nullptr;
    QThreadPool m_fitting; // last: waits for its pictures before the rest goes
};

} // namespace quorvel

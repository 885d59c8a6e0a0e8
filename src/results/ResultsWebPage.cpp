/*
 * Runs the web engine page behind the results view with scripts, plugins and local storage
 * switched off. Navigations arrive at acceptNavigationRequest, where m_gate decides whether the
 * page shows them, the opener takes them, a watch signal is sent or they are dropped. The two show
 * methods arm the gate before they load.
 */
#include "results/ResultsWebPage.h"

#include "base/Logging.h"

#include <QDesktopServices>
#include <QWebEngineSettings>

namespace quorvel {

UrlOpener systemUrlOpener()
{
    return [](const QUrl& address) { return QDesktopServices::openUrl(address); };
}

ResultsWebPage::ResultsWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_opener(systemUrlOpener())
{
    QWebEngineSettings* page = settings();
    page->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // A page from a local file may show pictures from the web (the links
    // window's); the content policy it carries limits what it may fetch.
    page->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    page->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    page->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    page->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
}

void ResultsWebPage::showResultsPage(const QUrl& address)
{
    // Arming must come first, because the load itself comes back through acceptNavigationRequest
    // for a decision.
    m_gate.arm();
    load(address);
}

void ResultsWebPage::showMarkup(const QString& html, const QUrl& base)
{
    m_gate.arm();
    setHtml(html, base);
}

bool ResultsWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    // Only Show returns true; the other decisions return false, so the view stays on its current
    // page.
    switch (m_gate.decide(url)) {
    case NavigationGate::Decision::Show:
        return true;
    case NavigationGate::Decision::OpenOutside:
        if (!m_opener(url))
            logError(lcResults, QStringLiteral("Cannot open ") + url.toString());
        return false;
    case NavigationGate::Decision::Watch:
        // The path of a watch link is passed on as the item id.
        emit watchRequested(url.path());
        return false;
    case NavigationGate::Decision::Drop:
        logMessage(lcResults, QStringLiteral("Navigation refused: ") + url.toString());
        return false;
    }
    return false;
}

} // namespace quorvel

#pragma once

#include "results/NavigationGate.h"

#include <QWebEnginePage>
#include <functional>

namespace quorvel {

// Opens a web address in the user's browser; returns whether it could.
using UrlOpener = std::function<bool(const QUrl&)>;
// QDesktopServices::openUrl.
UrlOpener systemUrlOpener();

// The page of the results view. It runs no script, opens no window and reads
// no other local file; it shows the results page the program sends it to and
// hands every other navigation, a followed link, to the user's browser.
class ResultsWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    ResultsWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    // Lets the links between the results view's own pages show in it.
    void allowViewPages() { m_gate.allowViewPages(); }
    // Shows the page at this address (the one navigation let through).
    void showResultsPage(const QUrl& address);
    // Shows markup the program fetched itself; relative addresses in it
    // resolve against base (the one navigation let through).
    void showMarkup(const QString& html, const QUrl& base);

signals:
    // A watch link of the page was followed.
    void watchRequested(const QString& itemId);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NavigationGate m_gate;
    UrlOpener m_opener;
};

} // namespace quorvel

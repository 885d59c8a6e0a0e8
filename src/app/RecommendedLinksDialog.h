#pragma once

#include "results/ResultsWebPage.h"

#include <QDialog>
#include <QUrl>

class QVBoxLayout;
class QWebEngineProfile;
class QWebEngineView;

namespace quorvel {

class PageFetch;

// "Recommended links": a heading (lbHeading) above a web view of the edition
// host's links page. The page is fetched once at creation with the program's
// own HTTP client; the web view, and with it the browser engine, is made only
// when the window is first shown, and then shows what was fetched. The view
// runs no script, reads no local file, and hands every followed link to the
// user's browser (web addresses only). Closing only hides the window.
class RecommendedLinksDialog : public QDialog
{
    Q_OBJECT
public:
    // address: the links page.
    explicit RecommendedLinksDialog(const QUrl& address, QWidget* parent = nullptr);
    ~RecommendedLinksDialog() override;

    void setUrlOpener(UrlOpener opener);
    // Null until the window has been shown.
    QWebEngineView* webView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void createView();
    void pageFetched(const QString& html);
    void fetchFailed();
    void handOver();

    enum class Fetch { Running, Fetched, Failed };

    QUrl m_address;
    PageFetch* m_fetch = nullptr;
    Fetch m_state = Fetch::Running;
    QString m_html;
    bool m_handedOver = false;
    UrlOpener m_opener;
    QVBoxLayout* m_layout = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    ResultsWebPage* m_page = nullptr;
};

} // namespace quorvel

#include "app/RecommendedLinksDialog.h"

#include "app/PageFetch.h"
#include "base/Logging.h"
#include "ui/EditionSkin.h"

#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace quorvel {

namespace {
constexpr int kClientWidth = 567;
constexpr int kClientHeight = 330;
} // namespace

RecommendedLinksDialog::RecommendedLinksDialog(const QUrl& address, QWidget* parent)
    : QDialog(parent), m_address(address), m_opener(systemUrlOpener())
{
    setObjectName(QStringLiteral("TForm7"));
    buildControls();
    skinLinksDialog(this);
    m_fetch = new PageFetch(address, this);
    connect(m_fetch, &PageFetch::fetched, this, &RecommendedLinksDialog::pageFetched);
    connect(m_fetch, &PageFetch::failed, this, &RecommendedLinksDialog::fetchFailed);
    m_fetch->start();
}

RecommendedLinksDialog::~RecommendedLinksDialog()
{
    // Stop the fetch first, and let the page go before its profile.
    delete m_fetch;
    delete m_view;
}

void RecommendedLinksDialog::buildControls()
{
    setWindowTitle(QStringLiteral("Recommended links"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    auto* heading = new QLabel(QStringLiteral("Tallyhawk Recommended links"), this);
    heading->setObjectName(QStringLiteral("lbHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(heading);

    // Escape closes the window also while the page has the keyboard: the web
    // view would keep the key for itself.
    new QShortcut(QKeySequence::Cancel, this, this, &QDialog::reject);
}

void RecommendedLinksDialog::setUrlOpener(UrlOpener opener)
{
    m_opener = std::move(opener);
    if (m_page)
        m_page->setUrlOpener(m_opener);
}

void RecommendedLinksDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_view)
        return;
    createView();
    handOver();
}

void RecommendedLinksDialog::createView()
{
    // An off-the-record profile: the view keeps no cookies or cache on disk.
    m_profile = new QWebEngineProfile(this);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new ResultsWebPage(m_profile, m_view);
    m_page->setUrlOpener(m_opener);
    m_view->setPage(m_page);
    m_layout->addWidget(m_view, 1);
}

void RecommendedLinksDialog::pageFetched(const QString& html)
{
    m_state = Fetch::Fetched;
    m_html = html;
    handOver();
}

void RecommendedLinksDialog::fetchFailed()
{
    logError(lcApp, QStringLiteral("Recommended links not fetched: ") + m_address.toString());
    m_state = Fetch::Failed;
    handOver();
}

void RecommendedLinksDialog::handOver()
{
    if (!m_view || m_handedOver || m_state == Fetch::Running)
        return;
    m_handedOver = true;
    if (m_state == Fetch::Fetched) {
        m_page->showMarkup(m_html, m_address);
        m_html.clear();
    } else {
        // The view tries the page itself and shows its own failure page.
        m_page->showResultsPage(m_address);
    }
}

} // namespace quorvel

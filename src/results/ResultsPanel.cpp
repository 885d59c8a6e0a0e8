#include "results/ResultsPanel.h"

#include "alerts/AlertRecord.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "platform/CodePages.h"
#include "platform/Folders.h"
#include "results/ResultMarks.h"
#include "results/ResultsCsv.h"
#include "results/ResultsGrid.h"
#include "results/ResultsLoader.h"
#include "results/ResultsModel.h"
#include "results/ResultsPage.h"
#include "results/ResultsSchemeHandler.h"
#include "results/ResultsText.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvel {

namespace {

const QString kPageFileName = QStringLiteral("data.html");
constexpr int kHeaderMargin = 4;
// A page out of sight this long (the window in the tray, the table in
// front) is taken to stay away a while, not just to be passed over.
constexpr int kReleaseAfterHiddenMs = 30000;
// The engine's first start holds the window a fifth of a second; done this
// long after the window came up, it falls before the user's first click
// rather than inside it.
constexpr int kWarmUpAfterShownMs = 2000;

// What the engine freed goes back to the system rather than staying with the
// allocator for a page that may not come for days, and so does the engine
// library's resident code, as an idle program's would under memory pressure.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    // What stays is the code the window side ran and the tables the loader
    // read, tens of megabytes; they come back from the library file when a
    // page is shown again.
    trimCodePages(QStringLiteral("libQt6WebEngineCore"));
}

QLabel* headerLabel(const char* name, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::RichText);
    // The left text ends in a line break; top alignment keeps both on one line.
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

} // namespace

ResultsPanel::ResultsPanel(QWidget* parent)
    : QWidget(parent)
    , m_opener(systemUrlOpener())
    , m_templateFolder(programDataFolder(programWide.templateFile))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_loader = new ResultsLoader([this](LoadedResults loaded) { showLoaded(std::move(loaded)); },
                                 [this](const WrittenPage& page) { pageWritten(page); }, this);
    m_scheme = new ResultsSchemeHandler(this);
    // The strip holds one line: the left text's closing line break would
    // otherwise leave an empty line between the header and the tabs.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlResultsHeader"));
    header->setFixedHeight(header->fontMetrics().height() + 2 * kHeaderMargin);
    m_nameLabel = headerLabel("HTMLabel1", Qt::AlignLeft, header);
    m_countLabel = headerLabel("HTMLabel2", Qt::AlignRight, header);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, 0);
    headerLayout->addWidget(m_nameLabel, 1);
    headerLayout->addWidget(m_countLabel, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcResults"));
    m_grid = new ResultsGrid(m_tabs);
    m_tabs->addTab(m_grid, QStringLiteral(" Table View "));

    m_pageStack = new QStackedWidget(m_tabs);
    m_pageStack->setObjectName(QStringLiteral("pnlResultsPage"));
    m_emptyPage = new QWidget(m_pageStack);
    m_emptyPage->setObjectName(QStringLiteral("pnlEmptyPage"));
    m_emptyPage->setAutoFillBackground(true);
    QPalette white = m_emptyPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_emptyPage->setPalette(white);
    m_pageStack->addWidget(m_emptyPage);
    m_tabs->addTab(m_pageStack, QStringLiteral(" Text + Image View "));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHeaderMargin, 0, kHeaderMargin, 0);
    layout->setSpacing(2);
    layout->addWidget(header);
    layout->addWidget(m_tabs, 1);

    m_releaseDelay = new QTimer(this);
    m_releaseDelay->setSingleShot(true);
    m_releaseDelay->setInterval(kReleaseAfterHiddenMs);
    connect(m_releaseDelay, &QTimer::timeout, this, &ResultsPanel::releaseWebEngine);
    m_warmUpDelay = new QTimer(this);
    m_warmUpDelay->setSingleShot(true);
    m_warmUpDelay->setInterval(kWarmUpAfterShownMs);
    connect(m_warmUpDelay, &QTimer::timeout, this, &ResultsPanel::warmUpIfOnScreen);
    m_pageStack->installEventFilter(this);

    connect(m_grid, &ResultsGrid::itemLinkClicked, this, &ResultsPanel::openItemLink);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &ResultsPanel::showGridMenu);
    resetResults();
}

ResultsPanel::~ResultsPanel()
{
    // The page must go before the profile it was made with.
    delete m_browser;
}

bool ResultsPanel::windowOnScreen() const
{
    return window()->isVisible() && !window()->isMinimized();
}

void ResultsPanel::warmUpWebEngineWhenShown()
{
    if (m_profile)
        return;
    m_warmUpWindow = window();
    m_warmUpWindow->installEventFilter(this);
    if (windowOnScreen())
        m_warmUpDelay->start();
}

void ResultsPanel::warmUpIfOnScreen()
{
    // A window started in the tray may stay there for weeks: the engine
    // waits until it is shown.
    if (!windowOnScreen())
        return;
    startProfile();
    // Most of what the start touched waits unused until a page is shown.
    QTimer::singleShot(0, this, [] { returnFreedMemory(); });
}

void ResultsPanel::startProfile()
{
    if (m_profile)
        return;
    if (m_warmUpWindow)
        m_warmUpWindow->removeEventFilter(this);
    m_warmUpWindow = nullptr;
    m_warmUpDelay->stop();
    // An off-the-record profile: the view keeps no cookies or cache on disk.
    // Making the first one starts the engine's own threads and services.
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(kResultsScheme.toLatin1(), m_scheme);
}

void ResultsPanel::startWebEngine()
{
    if (m_browser)
        return;
    startProfile();
    m_browser = new QWebEngineView(m_pageStack);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new ResultsWebPage(m_profile, m_browser);
    m_page->allowViewPages();
    m_page->setUrlOpener(m_opener);
    // "Previous" and "Next" move through the pages; the one on show comes
    // back after a release.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& address) {
        if (ResultsViewPages::pageNumberOf(address))
            m_pageAddress = address;
    });
    connect(m_page, &ResultsWebPage::watchRequested, this, &ResultsPanel::watchFromPage);
    m_browser->setPage(m_page);
    m_pageStack->addWidget(m_browser);
}

void ResultsPanel::releaseWebEngine()
{
    if (!m_browser)
        return;
    m_pageStack->setCurrentWidget(m_emptyPage);
    // The page goes with its view, and the renderer with its last page; the
    // profile stays, so that bringing the page back only starts a renderer.
    delete m_browser;
    m_browser = nullptr;
    m_page = nullptr;
    m_pageInView = false;
    returnFreedMemory();
}

void ResultsPanel::bringPageIntoView()
{
    m_releaseDelay->stop();
    if (m_pageAddress.isEmpty())
        return;
    startWebEngine();
    m_pageStack->setCurrentWidget(m_browser);
    if (!m_pageInView) {
        m_page->showResultsPage(m_pageAddress);
        m_pageInView = true;
    }
}

void ResultsPanel::setPictureLimits(const PictureLimits& limits)
{
    m_scheme->setPictureLimits(limits);
}

void ResultsPanel::setReleaseDelay(int ms)
{
    m_releaseDelay->setInterval(ms);
}

void ResultsPanel::setWarmUpDelay(int ms)
{
    m_warmUpDelay->setInterval(ms);
}

bool ResultsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_warmUpWindow && (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)) {
        if (windowOnScreen())
            m_warmUpDelay->start();
        else
            m_warmUpDelay->stop();
    }
    if (watched == m_pageStack) {
        if (event->type() == QEvent::Show)
            bringPageIntoView();
        else if (event->type() == QEvent::Hide && m_browser)
            m_releaseDelay->start();
    }
    return QWidget::eventFilter(watched, event);
}

void ResultsPanel::setUrlOpener(UrlOpener opener)
{
    m_opener = opener;
    if (m_page)
        m_page->setUrlOpener(std::move(opener));
}

void ResultsPanel::resetResults()
{
    m_loader->cancel();
    m_shownRows.reset();
    m_scheme->setPages({});
    m_shownAlertId = 0;
    m_pageAddress.clear();
    m_pageInView = false;
    // No page of an alert that may no longer exist stays in view.
    m_pageStack->setCurrentWidget(m_emptyPage);
    m_grid->clearResults();
    m_grid->setElapsedHeader(QStringLiteral(" Started "));
    m_nameLabel->setText(
        QStringLiteral("<FONT face=\"Tahoma\"><b>Results for the alert:</b> None selected.</FONT><br>"));
    m_countLabel->setText(
        QStringLiteral("<P align=\"right\"><FONT face=\"Tahoma\"><B>Number of results:</B> 0</FONT></P>"));
}

void ResultsPanel::loadResults(const QString& alertId, int searchType, int timeWindow)
{
    const QObject* nameLabel = window()->findChild<QObject*>(QStringLiteral("lbAlertname"));
    loadResults(alertId, searchType, timeWindow, nameLabel ? nameLabel->property("text").toString() : QString());
}

void ResultsPanel::loadResults(const QString& alertId, int searchType, int timeWindow, const QString& alertName)
{
    QUORVEL_LOG_SCOPE(lcResults);
    const QString templatePath = m_templateFolder + programWide.templateFile;
    std::optional<QString> templateText = QFileInfo::exists(templatePath) ? readTemplateFile(templatePath)
                                                                          : std::nullopt;
    if (!templateText) {
        resetResults();
        logError(lcResults, QStringLiteral("No results template at ") + templatePath);
        QMessageBox::critical(this, programWide.productTitle,
                              QStringLiteral("Unable to locate template file, reinstall!"));
        return;
    }
    // What is on view stays until the new results replace it: a window that
    // empties and fills again at every step down the alert list flickers.
    ResultsRequest request;
    request.alertId = alertId.toInt();
    request.alertName = alertName;
    request.buyItNow = searchType == kBuyItNow;
    request.window = timeWindowSeconds(timeWindow);
    request.now = m_clock();
    request.templateText = std::move(*templateText);
    request.pagePath = programWide.dataFolder + kPageFileName;
    requestLoad(std::move(request));
}

void ResultsPanel::requestLoad(ResultsRequest request)
{
    m_loader->request(std::move(request));
    if (!m_pageStack->isVisible())
        return;
    // The page on view stays until the first page of the new rows replaces it.
    m_scheme->holdPages();
    m_pageAddress = ResultsViewPages::pageAddress(1);
    m_pageInView = false;
    bringPageIntoView();
}

void ResultsPanel::showLoaded(LoadedResults loaded)
{
    m_grid->setElapsedHeader(loaded.request.buyItNow ? QStringLiteral(" Started ") : QStringLiteral(" Ending "));
    m_shownRows = std::move(loaded.rows);
    m_shownAlertId = loaded.request.alertId;
    m_shownRequest = loaded.request;
    // A view that asked for its page while the rows were read gets it now.
    const bool viewWaiting = m_scheme->holdingPages() && m_pageInView;
    m_scheme->setPages(ResultsViewPages(loaded.request.templateText, m_shownRows));
    m_pageAddress = ResultsViewPages::pageAddress(1);
    if (!viewWaiting) {
        m_pageInView = false;
        // Drawn only once it can be seen: for nothing while the table is in
        // front. Asked for first, the page draws while the grid fills.
        if (m_pageStack->isVisible())
            bringPageIntoView();
    }
    m_grid->showRows(*m_shownRows);
    setLabels(loaded.request.alertName, int(m_shownRows->size()), hiddenResultCount(m_shownAlertId));
}

void ResultsPanel::pageWritten(const WrittenPage& page)
{
    // The view does not read the file: it shows the results all the same.
    if (!page.written)
        logError(lcResults, QStringLiteral("Cannot write the results page: ") + page.error);
    emit resultsShown();
}

void ResultsPanel::setLabels(const QString& alertName, int count, int hidden)
{
    m_nameLabel->setText(QStringLiteral("<FONT face=\"Tahoma\"><b>Results for the alert:</b> ")
                         + alertName.toHtmlEscaped() + QStringLiteral("</FONT><br>"));
    const QString hiddenText = hidden > 0 ? QStringLiteral(" (%1 hidden)").arg(hidden) : QString();
    m_countLabel->setText(QStringLiteral("<P align=\"right\"><FONT face=\"Tahoma\"><B>Number of results:</B> ")
                          + QString::number(count) + hiddenText + QStringLiteral("</FONT></P>"));
}

void ResultsPanel::showGridMenu(const QPoint& position)
{
    if (m_shownAlertId == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuResults"));
    const QModelIndex at = m_grid->indexAt(position);
    const int row = at.isValid() ? at.row() : m_grid->currentIndex().row();
    QAction* hide = menu.addAction(QStringLiteral("&Hide this result"), this, [this, row] { hideResultInRow(row); });
    hide->setObjectName(QStringLiteral("actHideResult"));
    hide->setEnabled(row >= 0 && m_shownRows && !m_shownRows->empty());
    menu.addAction(QStringLiteral("&Mark all seen"), this, &ResultsPanel::markAllSeen)
        ->setObjectName(QStringLiteral("actMarkAllSeen"));
    const int hidden = hiddenResultCount(m_shownAlertId);
    QAction* unhide = menu.addAction(QStringLiteral("&Show hidden results (%1)").arg(hidden), this,
                                     &ResultsPanel::showHiddenResults);
    unhide->setObjectName(QStringLiteral("actShowHiddenResults"));
    unhide->setEnabled(hidden > 0);
    menu.exec(m_grid->viewport()->mapToGlobal(position));
}

void ResultsPanel::hideResultInRow(int gridRow)
{
    if (m_shownAlertId == 0 || gridRow < 0)
        return;
    const QString itemId = m_grid->model()->index(gridRow, ResultsModel::kItemId).data().toString();
    if (itemId.isEmpty() || !hideResult(m_shownAlertId, itemId))
        return;
    reloadShown();
}

void ResultsPanel::markAllSeen()
{
    if (m_shownAlertId == 0)
        return;
    markAllResultsSeen(m_shownAlertId);
    emit allMarkedSeen(m_shownAlertId);
    reloadShown();
}

void ResultsPanel::showHiddenResults()
{
    if (m_shownAlertId != 0 && quorvel::showHiddenResults(m_shownAlertId) > 0)
        reloadShown();
}

void ResultsPanel::reloadShown()
{
    ResultsRequest request = m_shownRequest;
    request.now = m_clock();
    requestLoad(std::move(request));
}

void ResultsPanel::openItemLink(const QString& itemId)
{
    const QUrl address(itemLink(itemId));
    if (!isWebAddress(address) || !m_opener(address))
        logError(lcResults, QStringLiteral("Cannot open ") + address.toString());
}

void ResultsPanel::watchFromPage(const QString& itemId)
{
    const ResultsModel* model = m_grid->resultsModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const ResultRow* result = model->resultAt(row);
        if (result && result->itemId == itemId) {
            // The page is not built again for it: a second click on its
            // link leaves a watch (and a reminder told) as it is.
            if (!result->watched)
                m_grid->setRowWatched(row, true);
            return;
        }
    }
}

QList<QStringList> ResultsPanel::shownResultsRecords() const
{
    std::vector<ResultRow> inGridOrder;
    for (const int index : m_grid->resultsModel()->shownRowIndexes()) {
        if (m_shownRows && index >= 0 && size_t(index) < m_shownRows->size())
            inGridOrder.push_back((*m_shownRows)[size_t(index)]);
    }
    return resultsCsvRecords(inGridOrder);
}

void ResultsPanel::showPageTab()
{
    m_tabs->setCurrentWidget(m_pageStack);
}

} // namespace quorvel

#include "results/ResultsPanel.h"

#include "alerts/AlertRecord.h"
#include "base/ProgramWide.h"
#include "base/Logging.h"
#include "platform/CodePages.h"
#include "platform/Folders.h"
#include "results/ResultsCsv.h"
#include "results/ResultsGrid.h"
#include "results/ResultsPage.h"
#include "results/ResultsText.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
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

// What the engine's pages freed goes back to the system rather than staying
// with the allocator for a page that may not come for days, and so does the
// engine's resident code, as an idle program's would under memory pressure.
void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    // What stays is the engine's code the window side ran for the page,
    // tens of megabytes; it comes back from the library file when a page is
    // shown again.
    TrimCodePages(QStringLiteral("libQt6WebEngineCore"));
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
    : QWidget(parent),
      m_opener(SystemUrlOpener()),
      m_templateFolder(ProgramDataFolder(programWide.templateFile)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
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
    m_pageStack->installEventFilter(this);

    connect(m_grid, &ResultsGrid::itemLinkClicked, this, &ResultsPanel::openItemLink);
    ResetResults();
}

ResultsPanel::~ResultsPanel()
{
    // The page must go before the profile it was made with.
    delete m_browser;
}

void ResultsPanel::startWebEngine()
{
    if (m_browser)
        return;
    // An off-the-record profile: the view keeps no cookies or cache on disk.
    if (!m_profile)
        m_profile = new QWebEngineProfile(this);
    m_browser = new QWebEngineView(m_pageStack);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_page = new ResultsWebPage(m_profile, m_browser);
    m_page->setUrlOpener(m_opener);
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

void ResultsPanel::setReleaseDelay(int ms)
{
    m_releaseDelay->setInterval(ms);
}

bool ResultsPanel::eventFilter(QObject* watched, QEvent* event)
{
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

void ResultsPanel::ResetResults()
{
    m_shownRows.clear();
    m_pageAddress.clear();
    m_pageInView = false;
    // No page of an alert that may no longer exist stays in view.
    m_pageStack->setCurrentWidget(m_emptyPage);
    m_grid->clearResults();
    m_grid->setElapsedHeader(QStringLiteral(" Started "));
    m_nameLabel->setText(QStringLiteral(
        "<FONT face=\"Tahoma\"><b>Results for the alert:</b> None selected.</FONT><br>"));
    m_countLabel->setText(QStringLiteral(
        "<P align=\"right\"><FONT face=\"Tahoma\"><B>Number of results:</B> 0</FONT></P>"));
}

void ResultsPanel::LoadResults(const QString& alertId, int searchType, int timeWindow)
{
    const QObject* nameLabel = window()->findChild<QObject*>(QStringLiteral("lbAlertname"));
    LoadResults(alertId, searchType, timeWindow,
                nameLabel ? nameLabel->property("text").toString() : QString());
}

void ResultsPanel::LoadResults(const QString& alertId, int searchType, int timeWindow,
                               const QString& alertName)
{
    QUORVEL_LOG_SCOPE(lcResults);
    ResetResults();

    const QString templatePath = m_templateFolder + programWide.templateFile;
    const std::optional<QString> templateText =
        QFileInfo::exists(templatePath) ? ReadTemplateFile(templatePath) : std::nullopt;
    if (!templateText) {
        LogError(lcResults, QStringLiteral("No results template at ") + templatePath);
        QMessageBox::critical(this, programWide.productTitle,
                              QStringLiteral("Unable to locate template file, reinstall!"));
        return;
    }

    const bool buyItNow = searchType == kBuyItNow;
    m_grid->setElapsedHeader(buyItNow ? QStringLiteral(" Started ") : QStringLiteral(" Ending "));
    const std::vector<ResultRow> rows =
        LoadKeptResults(alertId.toInt(), buyItNow, TimeWindowSeconds(timeWindow), m_clock());
    m_grid->showRows(rows);
    m_shownRows = rows;
    showPage(*templateText, rows);
    setLabels(alertName, int(rows.size()));
}

void ResultsPanel::showPage(const QString& templateText, const std::vector<ResultRow>& rows)
{
    const QString path = programWide.dataFolder + kPageFileName;
    QString error;
    if (!WriteResultsPage(path, BuildResultsPage(templateText, rows), &error)) {
        // The grid has the results; the tab stays empty.
        LogError(lcResults, QStringLiteral("Cannot write the results page: ") + error);
        return;
    }
    m_pageAddress = QUrl::fromLocalFile(path);
    // Drawn only once it can be seen: a page of thousands of rows costs the
    // engine hundreds of megabytes, for nothing while the table is in front.
    if (m_pageStack->isVisible())
        bringPageIntoView();
}

void ResultsPanel::setLabels(const QString& alertName, int count)
{
    m_nameLabel->setText(QStringLiteral("<FONT face=\"Tahoma\"><b>Results for the alert:</b> ")
                         + alertName.toHtmlEscaped() + QStringLiteral("</FONT><br>"));
    m_countLabel->setText(
        QStringLiteral("<P align=\"right\"><FONT face=\"Tahoma\"><B>Number of results:</B> ")
        + QString::number(count) + QStringLiteral("</FONT></P>"));
}

void ResultsPanel::openItemLink(const QString& itemId)
{
    const QUrl address(ItemLink(itemId));
    if (!IsWebAddress(address) || !m_opener(address))
        LogError(lcResults, QStringLiteral("Cannot open ") + address.toString());
}

QList<QStringList> ResultsPanel::ShownResultsRecords() const
{
    std::vector<ResultRow> inGridOrder;
    for (const int index : m_grid->resultsModel()->shownRowIndexes()) {
        if (index >= 0 && size_t(index) < m_shownRows.size())
            inGridOrder.push_back(m_shownRows[size_t(index)]);
    }
    return ResultsCsvRecords(inGridOrder);
}

void ResultsPanel::showPageTab()
{
    m_tabs->setCurrentWidget(m_pageStack);
}

} // namespace quorvel

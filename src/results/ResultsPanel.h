#pragma once

#include "results/PictureFetch.h"
#include "results/ResultsLoader.h"
#include "results/ResultsQuery.h"
#include "results/ResultsWebPage.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace quorvel {

class ResultsGrid;
class ResultsLoader;
class ResultsSchemeHandler;
struct LoadedResults;
struct WrittenPage;

// The lower half of the main window: the results header (HTMLabel1,
// HTMLabel2) and the tabs " Table View " (sgResults) and
// " Text + Image View " (WebBrowser1) showing the open alert's results.
//
// The view shows the results a page of rows at a time, served from memory
// (ResultsSchemeHandler), while the results page on disk holds them all: a
// document of thousands of rows costs the engine hundreds of megabytes.
//
// The web engine (its profile, page and view) costs tens of megabytes in
// processes of its own, so a page and its renderer start only when a results
// page is first shown with its tab in front; until then, and after a reset,
// the tab shows an empty page. The engine's shared part may start earlier,
// while the user has not yet asked for anything (warmUpWebEngineWhenShown).
// When the page stays out of sight for a while (the window in the tray, the
// table in front), the view and its page are let go, which ends the engine's
// renderer process; the page comes back from its file when it can be seen
// again.
class ResultsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsPanel(QWidget* parent = nullptr);
    ~ResultsPanel() override;

    // Empties the grid, its header and the results page on view.
    void resetResults();
    // Shows the results of alert alertId once they are read, which happens
    // beside the window's work; resultsShown tells when. searchType and
    // timeWindow are the editor's current list positions (cbSearchType,
    // cbStartedWithin); the alert name is read from the window's label
    // lbAlertname.
    void loadResults(const QString& alertId, int searchType, int timeWindow);
    // The same with the alert name given.
    void loadResults(const QString& alertId, int searchType, int timeWindow, const QString& alertName);
    // Starts the web engine's shared part (no page, no renderer) once the
    // window has been on screen a moment, so that the first page shown
    // does not wait for it; never while the window is hidden or minimised.
    void warmUpWebEngineWhenShown();
    // Brings " Text + Image View " to the front.
    void showPageTab();
    // The results shown, as CSV records in the grid's current order, headed by
    // the column names; only the header when none are shown.
    QList<QStringList> shownResultsRecords() const;
    // The page's view while the engine runs; else null.
    QWebEngineView* pageView() const { return m_browser; }

    // Where links go: the user's browser unless a test puts something else.
    void setUrlOpener(UrlOpener opener);
    // The folder holding the results template: beside the program or in the
    // install's data folder (programDataFolder) by default.
    void setTemplateFolder(const QString& folder) { m_templateFolder = folder; }
    // How much of each picture of the page is fetched, and for how long.
    void setPictureLimits(const PictureLimits& limits);
    // How long the page stays out of sight before its engine is let go.
    void setReleaseDelay(int ms);
    // How long the window is on screen before the engine warms up.
    void setWarmUpDelay(int ms);
    // The clock the time windows are measured with.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The alert whose results are on view; 0 when none are.
    qint32 shownAlertId() const { return m_shownAlertId; }

public slots:
    // Hides the result in this row of the grid from its alert for good (the
    // grid's context menu, "Hide this result"); the results are read again.
    void hideResultInRow(int gridRow);
    // "Mark all seen": none of the shown alert's results stays new.
    void markAllSeen();
    // "Show hidden results": the shown alert's hidden results come back.
    void showHiddenResults();

signals:
    // The results of the last loadResults are on view and their results page
    // is written (or could not be).
    void resultsShown();
    // The user marked every result of the alert seen.
    void allMarkedSeen(qint32 alertId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLabels(const QString& alertName, int count, int hidden);
    void showGridMenu(const QPoint& position);
    // Reads the shown alert's results again.
    void reloadShown();
    // Starts reading; a page on view asks for its first page at once, which
    // waits for the rows while its renderer starts beside the reading.
    void requestLoad(ResultsRequest request);
    void openItemLink(const QString& itemId);
    // A watch link of the page: the auction is watched as from the grid.
    void watchFromPage(const QString& itemId);
    void showLoaded(LoadedResults loaded);
    void pageWritten(const WrittenPage& page);
    bool windowOnScreen() const;
    void warmUpIfOnScreen();
    void startProfile();
    void startWebEngine();
    void releaseWebEngine();
    // Shows the page on view in the web view, starting the engine if needed.
    void bringPageIntoView();

    QLabel* m_nameLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QTabWidget* m_tabs = nullptr;
    ResultsGrid* m_grid = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWebEngineView* m_browser = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    ResultsWebPage* m_page = nullptr;
    QTimer* m_releaseDelay = nullptr;
    ResultsLoader* m_loader = nullptr;
    QTimer* m_warmUpDelay = nullptr;
    // The window watched for being shown until the engine is warmed up.
    QPointer<QWidget> m_warmUpWindow;
    // The page of the view on show, to show again after a release; empty
    // when none.
    QUrl m_pageAddress;
    ResultsSchemeHandler* m_scheme = nullptr;
    // Whether the view holds that page as last written.
    bool m_pageInView = false;
    UrlOpener m_opener;
    QString m_templateFolder;
    // What the last load showed, for the export and the view's pages.
    std::shared_ptr<const std::vector<ResultRow>> m_shownRows;
    qint32 m_shownAlertId = 0;
    ResultsRequest m_shownRequest; // what brought the results on view
    std::function<QDateTime()> m_clock;
};

} // namespace quorvel

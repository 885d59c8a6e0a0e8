/*
 * Owns the proxy, about, links and search help windows and ties menu actions to them, to the bug
 * report and to web pages. The windows are created once in the constructor; connectMenu then makes
 * a triggered action show its window or open its page. Page addresses go through one opener
 * function, which starts as the system's and can be replaced for this object and the links window
 * together.
 */
#include "app/HelpCommands.h"

#include "app/AboutBox.h"
#include "app/MainMenu.h"
#include "app/RecommendedLinksDialog.h"
#include "app/SearchHelpDialog.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "net/Endpoints.h"
#include "net/ProxyDialog.h"

#include <QAction>

namespace quorvel {

namespace {
// Shows a window that may be hidden behind others, without blocking.
void bringUp(QWidget* window)
{
    window->show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // forward.
    window->raise();
    window->activateWindow();
}
} // namespace

// The windows are children of the main window, which deletes them, so the plain pointers need no
// cleanup here. The links window gets its address now, so programWide.editionHost must be set
// before this runs.
HelpCommands::HelpCommands(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
    , m_proxy(new ProxyDialog(mainWindow))
    , m_about(new AboutBox(mainWindow))
    , m_links(new RecommendedLinksDialog(
          QUrl(endpoints::httpAddress(programWide.editionHost, endpoints::kRecommendedLinksPath)), mainWindow))
    , m_searchHelp(new SearchHelpDialog(mainWindow))
    , m_opener(systemUrlOpener())
{
}

void HelpCommands::connectMenu(const MainMenu& menu)
{
    // The window serves as the connection's context, so the connection ends with it. The lambdas
    // capture only this, and the menu struct itself is not kept.
    connect(menu.configureProxy, &QAction::triggered, m_proxy, [this] { bringUp(m_proxy); });
    connect(menu.aboutProgram, &QAction::triggered, m_about, [this] { bringUp(m_about); });
    connect(menu.recommendedLinks, &QAction::triggered, m_links, [this] { bringUp(m_links); });
    connect(menu.reportBug, &QAction::triggered, this, [this] { m_bugReport.reportBug(m_mainWindow); });
    // The host is read at each trigger, not when the menu is connected.
    connect(menu.videoTutorial, &QAction::triggered, this,
            [this] { openPage(programWide.editionHost, endpoints::kTutorialPath); });
    connect(menu.shareProgram, &QAction::triggered, this,
            [this] { openPage(endpoints::serviceHost(), endpoints::kSharePath); });
    connect(menu.donate, &QAction::triggered, this,
            [this] { openPage(endpoints::serviceHost(), endpoints::kDonatePath); });
}

void HelpCommands::setUrlOpener(UrlOpener opener)
{
    // Copied first and moved second; the other way round this member would receive an emptied
    // function.
    m_opener = opener;
    m_links->setUrlOpener(std::move(opener));
}

void HelpCommands::showSearchHelp()
{
    bringUp(m_searchHelp);
}

void HelpCommands::openPage(const QString& host, const QString& path) const
{
    const QUrl address(endpoints::httpAddress(host, path));
    // Nothing is reported when the browser cannot be started.
    if (!m_opener(address))
        logError(lcApp, QStringLiteral("Cannot open ") + address.toString());
}

} // namespace quorvel

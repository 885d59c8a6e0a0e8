#include "app/HelpCommands.h"

#include "app/MainMenu.h"
#include "app/dlgRecommendedLinks.h"
#include "app/dlgSearchHelp.h"
#include "app/frmAbout.h"
#include "base/Globals.h"
#include "base/Logging.h"
#include "net/Endpoints.h"
#include "net/dlgProxy.h"

#include <QAction>

namespace quorvel {

namespace {
// Shows a window that may be hidden behind others, without blocking.
void bringUp(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

HelpCommands::HelpCommands(QWidget* mainWindow)
    : QObject(mainWindow),
      m_mainWindow(mainWindow),
      m_proxy(new TdlgProxyW(mainWindow)),
      m_about(new TForm5(mainWindow)),
      m_links(new TForm7(QUrl(Endpoints::HttpAddress(gbDomain, Endpoints::kRecommendedLinksPath)),
                         mainWindow)),
      m_searchHelp(new TForm8(mainWindow)),
      m_opener(SystemUrlOpener())
{
}

void HelpCommands::ConnectMenu(const MainMenu& menu)
{
    connect(menu.configureProxy, &QAction::triggered, m_proxy, [this] { bringUp(m_proxy); });
    connect(menu.aboutTallyhawk, &QAction::triggered, m_about, [this] { bringUp(m_about); });
    connect(menu.recommendedLinks, &QAction::triggered, m_links, [this] { bringUp(m_links); });
    connect(menu.reportBug, &QAction::triggered, this, [this] { m_bugReport.Reportabug1Click(m_mainWindow); });
    connect(menu.videoTutorial, &QAction::triggered, this,
            [this] { openPage(gbDomain, Endpoints::kTutorialPath); });
    connect(menu.shareTallyhawk, &QAction::triggered, this,
            [this] { openPage(Endpoints::ServiceHost(), Endpoints::kSharePath); });
    connect(menu.donate, &QAction::triggered, this,
            [this] { openPage(Endpoints::ServiceHost(), Endpoints::kDonatePath); });
}

void HelpCommands::setUrlOpener(UrlOpener opener)
{
    m_opener = opener;
    m_links->setUrlOpener(std::move(opener));
}

void HelpCommands::ShowSearchHelp()
{
    bringUp(m_searchHelp);
}

void HelpCommands::openPage(const QString& host, const QString& path) const
{
    const QUrl address(Endpoints::HttpAddress(host, path));
    // Nothing is reported when the browser cannot be started.
    if (!m_opener(address))
        LogError(lcApp, QStringLiteral("Cannot open ") + address.toString());
}

} // namespace quorvel

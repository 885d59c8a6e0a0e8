#pragma once

#include "app/BugReportCommand.h"
#include "results/ResultsWebPage.h"

#include <QObject>

class QWidget;

namespace quorvel {

struct MainMenu;
class ProxyDialog;
class AboutBox;
class RecommendedLinksDialog;
class SearchHelpDialog;

// The proxy dialog, the help and links windows and the outreach commands of
// the main window's menus. Creates its windows once, in the program's order,
// each skinned by its own creation; they only hide when closed.
class HelpCommands : public QObject
{
    Q_OBJECT
public:
    explicit HelpCommands(QWidget* mainWindow);

    // Connects "Configure Proxy", "Report a bug", "Video Tutorial", "About",
    // "Share", "Donate" and "Recommended Links".
    void connectMenu(const MainMenu& menu);
    // Web pages go to the user's browser through this.
    void setUrlOpener(UrlOpener opener);

    ProxyDialog* proxyDialog() const { return m_proxy; }
    AboutBox* aboutBox() const { return m_about; }
    RecommendedLinksDialog* linksWindow() const { return m_links; }
    SearchHelpDialog* searchHelp() const { return m_searchHelp; }
    BugReportCommand& bugReport() { return m_bugReport; }

public slots:
    // The "Search help" link of the alert editor.
    void showSearchHelp();

private:
    void openPage(const QString& host, const QString& path) const;

    QWidget* m_mainWindow;
    ProxyDialog* m_proxy;
    AboutBox* m_about;
    RecommendedLinksDialog* m_links;
    SearchHelpDialog* m_searchHelp;
    BugReportCommand m_bugReport;
    UrlOpener m_opener;
};

} // namespace quorvel

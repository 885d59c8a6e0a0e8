#pragma once

#include "results/ResultsWebPage.h"
#include "app/BugReportCommand.h"

#include <QObject>

class QWidget;

namespace quorvel {

struct MainMenu;
class TdlgProxyW;
class TForm5;
class TForm7;
class TForm8;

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
    void ConnectMenu(const MainMenu& menu);
    // Web pages go to the user's browser through this.
    void setUrlOpener(UrlOpener opener);

    TdlgProxyW* proxyDialog() const { return m_proxy; }
    TForm5* aboutBox() const { return m_about; }
    TForm7* linksWindow() const { return m_links; }
    TForm8* searchHelp() const { return m_searchHelp; }
    BugReportCommand& bugReport() { return m_bugReport; }

public slots:
    // The "Search help" link of the alert editor.
    void ShowSearchHelp();

private:
    void openPage(const QString& host, const QString& path) const;

    QWidget* m_mainWindow;
    TdlgProxyW* m_proxy;
    TForm5* m_about;
    TForm7* m_links;
    TForm8* m_searchHelp;
    BugReportCommand m_bugReport;
    UrlOpener m_opener;
};

} // namespace quorvel

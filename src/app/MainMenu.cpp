#include "app/MainMenu.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

namespace quorvel {

namespace {

// Returns the action it was given, so an entry can be added, named and stored in one statement.
// For separators the result is dropped, as only the name is needed.
QAction* named(QAction* action, const QString& objectName)
{
    action->setObjectName(objectName);
    return action;
}

// A menu and its entry on the bar are two objects, so they get two names: "mnuHelp" for the menu
// and "mnuHelpAction" for the entry. A search by name can then tell them apart.
QMenu* addMenu(QMenuBar* bar, const QString& objectName, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(objectName);
    menu->menuAction()->setObjectName(objectName + QStringLiteral("Action"));
    return menu;
}

} // namespace

MainMenu buildMainMenu(QMenuBar* bar)
{
    MainMenu menu;

    menu.program = addMenu(bar, QStringLiteral("mnuProgram"), QStringLiteral("&Program"));
    menu.fetchCategories = named(menu.program->addAction(QStringLiteral("&Fetch Categories")),
                                 QStringLiteral("actFetchCategories"));
    menu.configureProxy = named(menu.program->addAction(QStringLiteral("Configure &Proxy")),
                                QStringLiteral("actConfigureProxy"));
    menu.startWithWindows = named(menu.program->addAction(QStringLiteral("Start with &Windows")),
                                  QStringLiteral("actStartWithWindows"));
    menu.startWithWindows->setCheckable(true);
    menu.notifications = named(menu.program->addAction(QStringLiteral("&Notifications\u2026")),
                               QStringLiteral("actNotifications"));
    menu.recentNotices = named(menu.program->addAction(QStringLiteral("&Recent notices")),
                               QStringLiteral("actRecentNotices"));
    menu.watchedAuctions = named(menu.program->addAction(QStringLiteral("Watched &auctions")),
                                 QStringLiteral("actWatchedAuctions"));
    named(menu.program->addSeparator(), QStringLiteral("sepProgram"));
    menu.quit = named(menu.program->addAction(QStringLiteral("&Quit")), QStringLiteral("actQuit"));
    menu.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    menu.searchAlerts = addMenu(bar, QStringLiteral("mnuSearchAlerts"), QStringLiteral("&Search Alerts"));
    menu.addNewAlert = named(menu.searchAlerts->addAction(QStringLiteral("&Add new alert")),
                             QStringLiteral("actAddNewAlert"));
    menu.addNewAlert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menu.saveChanges = named(menu.searchAlerts->addAction(QStringLiteral("&Save changes")),
                             QStringLiteral("actSaveChanges"));
    menu.saveChanges->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menu.deleteAlert = named(menu.searchAlerts->addAction(QStringLiteral("&Delete Alert")),
                             QStringLiteral("actDeleteAlert"));
    // Delete means "delete this alert" only in the alert list; in a field it
    // deletes a character.
    menu.deleteAlert->setShortcut(QKeySequence(Qt::Key_Delete));
    menu.deleteAlert->setShortcutContext(Qt::WidgetShortcut);
    named(menu.searchAlerts->addSeparator(), QStringLiteral("sepSearchAlerts"));
    menu.checkSelectedAlert = named(menu.searchAlerts->addAction(QStringLiteral("&Check selected alert")),
                                    QStringLiteral("actCheckSelectedAlert"));
    menu.checkSelectedAlert->setShortcut(QKeySequence(Qt::Key_F5));
    named(menu.searchAlerts->addSeparator(), QStringLiteral("sepTransfer"));
    menu.exportResults = named(menu.searchAlerts->addAction(QStringLiteral("Export &results\u2026")),
                               QStringLiteral("actExportResults"));
    menu.exportAlerts = named(menu.searchAlerts->addAction(QStringLiteral("&Export alerts\u2026")),
                              QStringLiteral("actExportAlerts"));
    menu.importAlerts = named(menu.searchAlerts->addAction(QStringLiteral("&Import alerts\u2026")),
                              QStringLiteral("actImportAlerts"));

    menu.help = addMenu(bar, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    menu.checkForUpdates = named(menu.help->addAction(QStringLiteral("Check for &Updates")),
                                 QStringLiteral("actCheckForUpdates"));
    menu.reportBug = named(menu.help->addAction(QStringLiteral("&Report a bug")), QStringLiteral("actReportBug"));
    named(menu.help->addSeparator(), QStringLiteral("sepHelp"));
    menu.videoTutorial = named(menu.help->addAction(QStringLiteral("&Video Tutorial")),
                               QStringLiteral("actVideoTutorial"));
    menu.aboutProgram = named(menu.help->addAction(QStringLiteral("&About Tallyhawk")),
                              QStringLiteral("actAboutTallyhawk"));

    // Commands straight on the menu bar.
    menu.shareProgram = named(bar->addAction(QStringLiteral("Share &Tallyhawk")), QStringLiteral("actShareTallyhawk"));
    menu.donate = named(bar->addAction(QStringLiteral("&Donate")), QStringLiteral("actDonate"));
    menu.recommendedLinks = named(bar->addAction(QStringLiteral("&Recommended Links")),
                                  QStringLiteral("actRecommendedLinks"));

    // F10 opens the first menu, as on the other programs of the desktop.
    new QShortcut(QKeySequence(Qt::Key_F10), bar, bar, [bar] {
        for (QAction* entry : bar->actions()) {
            if (entry->isVisible() && entry->menu()) {
                bar->setActiveAction(entry);
                return;
            }
        }
    });
    return menu;
}

} // namespace quorvel

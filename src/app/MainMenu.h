#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace quorvel {

// The main window's menu bar. Every entry carries an object name so the
// edition skin and the commands' owners find it; entries whose commands live
// elsewhere are connected by the main window. The everyday commands carry
// their keyboard shortcuts, which the menus show beside them; every caption
// has an access key (Alt and the underlined letter), and F10 opens the
// first menu.
struct MainMenu
{
    QMenu* program = nullptr;
    QAction* fetchCategories = nullptr;
    QAction* configureProxy = nullptr;
    QAction* startWithWindows = nullptr; // check item
    QAction* notifications = nullptr;
    QAction* recentNotices = nullptr;
    QAction* watchedAuctions = nullptr;
    QAction* quit = nullptr;

    QMenu* searchAlerts = nullptr;
    QAction* addNewAlert = nullptr;
    QAction* saveChanges = nullptr;
    // Its key works only where the alert list adds it (a list's Delete key).
    QAction* deleteAlert = nullptr;
    QAction* checkSelectedAlert = nullptr;
    QAction* exportResults = nullptr;
    QAction* exportAlerts = nullptr;
    QAction* importAlerts = nullptr;

    QMenu* help = nullptr;
    QAction* checkForUpdates = nullptr;
    QAction* reportBug = nullptr;
    QAction* videoTutorial = nullptr;
    QAction* aboutProgram = nullptr;

    QAction* shareProgram = nullptr;
    QAction* donate = nullptr;
    QAction* recommendedLinks = nullptr;
};

MainMenu buildMainMenu(QMenuBar* bar);

} // namespace quorvel

/*
 * Opens the main window over an emptied data folder, and closes it in a fixed order, window before
 * database.
 */
#include "FreshMainWindow.h"

#include "platform/Folders.h"
#include "storage/Database.h"

#include <QDir>
#include <QTest>

namespace quorvel::test {

std::unique_ptr<MainWindow> openFreshMainWindow()
{
    // Also covers a database left open by an earlier call that returned null.
    database::close();
    QDir(defaultDataFolder()).removeRecursively();
    auto window = std::make_unique<MainWindow>(QStringList{}, false);
    if (!window->startupCompleted())
        return nullptr;
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

void closeMainWindow(std::unique_ptr<MainWindow>& window)
{
    window.reset();
    database::close();
}

} // namespace quorvel::test

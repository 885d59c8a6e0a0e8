#pragma once

#include "app/MainWindow.h"

#include <memory>

namespace quorvel::test {

// The main window over a fresh data folder, shown and active, as a user
// first meets it; null when it did not start or show.
std::unique_ptr<MainWindow> openFreshMainWindow();

// Closes the window and the database, so the next test starts afresh.
void closeMainWindow(std::unique_ptr<MainWindow>& window);

} // namespace quorvel::test

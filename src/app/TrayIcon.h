#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

namespace quorvel {

// The main window's tray icon: "Show Tallyhawk", "Recent notices", a
// separator and "Quit";
// a double click asks for the window too, and a single click shows or hides
// it, as the desktop's tray programs do. Shown only where the desktop has a
// tray.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    TrayIcon(bool trayAvailable, QWidget* window);

    bool available() const { return m_available; }
    QAction* recentAction() const { return m_recent; }
    // Shows how many new items wait unseen: a badge on the icon (none at 0).
    void showNewCount(int count);

signals:
    void showRequested();
    void toggleRequested();
    void quitRequested();
    void recentRequested();

private:
    const bool m_available;
    QMenu* m_menu = nullptr;
    QAction* m_recent = nullptr;
    int m_shownCount = 0;
};

// The icon with a red badge that shows count; the icon itself at 0.
QIcon iconWithCount(const QIcon& icon, int count);

} // namespace quorvel

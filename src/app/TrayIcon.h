#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

namespace quorvel {

// The main window's tray icon: "Show Tallyhawk", a separator and "Quit";
// a double click asks for the window too, and a single click shows or hides
// it, as the desktop's tray programs do. Shown only where the desktop has a
// tray.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    TrayIcon(bool trayAvailable, QWidget* window);

    bool available() const { return m_available; }
    QAction* showAction() const { return m_show; }
    QAction* quitAction() const { return m_quit; }

signals:
    void showRequested();
    void toggleRequested();
    void quitRequested();

private:
    const bool m_available;
    QMenu* m_menu = nullptr;
    QAction* m_show = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace quorvel

#include "app/TrayIcon.h"

#include "app/AppIcon.h"

#include <QMenu>

namespace quorvel {

TrayIcon::TrayIcon(bool trayAvailable, QWidget* window)
    : QSystemTrayIcon(AppIcon(), window), m_available(trayAvailable)
{
    setObjectName(QStringLiteral("trayIcon"));
    // A child of the window so it lives exactly as long as the window.
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("mnuTray"));
    m_show = m_menu->addAction(QStringLiteral("&Show Tallyhawk"));
    m_show->setObjectName(QStringLiteral("actShowTallyhawk"));
    m_menu->addSeparator()->setObjectName(QStringLiteral("sepTray"));
    m_quit = m_menu->addAction(QStringLiteral("&Quit"));
    m_quit->setObjectName(QStringLiteral("actTrayQuit"));
    setContextMenu(m_menu);

    connect(m_show, &QAction::triggered, this, &TrayIcon::showRequested);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            emit toggleRequested();
        else if (reason == DoubleClick)
            emit showRequested();
    });
    if (m_available)
        show();
}

} // namespace quorvel

/*
 * Builds the tray entry and its menu, turns clicks and menu choices into the class's own signals,
 * and paints the count of unseen items over the application icon. Nothing here acts on the window:
 * whoever is connected to the signals decides what showing, toggling or quitting means. The count
 * arrives through showNewCount, which starts from the plain icon each time, so one badge is never
 * painted over another.
 */
#include "app/TrayIcon.h"

#include "app/AppIcon.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace quorvel {

TrayIcon::TrayIcon(bool trayAvailable, QWidget* window) : QSystemTrayIcon(appIcon(), window), m_available(trayAvailable)
{
    setObjectName(QStringLiteral("trayIcon"));
    // A child of the window so it lives exactly as long as the window.
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("mnuTray"));
    QAction* showEntry = m_menu->addAction(QStringLiteral("&Show Tallyhawk"));
    showEntry->setObjectName(QStringLiteral("actShowTallyhawk"));
    m_recent = m_menu->addAction(QStringLiteral("&Recent notices"));
    m_recent->setObjectName(QStringLiteral("actTrayRecentNotices"));
    connect(m_recent, &QAction::triggered, this, &TrayIcon::recentRequested);
    m_menu->addSeparator()->setObjectName(QStringLiteral("sepTray"));
    QAction* quitEntry = m_menu->addAction(QStringLiteral("&Quit"));
    quitEntry->setObjectName(QStringLiteral("actTrayQuit"));
    setContextMenu(m_menu);

    connect(showEntry, &QAction::triggered, this, &TrayIcon::showRequested);
    connect(quitEntry, &QAction::triggered, this, &TrayIcon::quitRequested);
    // Reasons other than these two, such as the context click that opens the menu, emit nothing.
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            emit toggleRequested();
        else if (reason == DoubleClick)
            emit showRequested();
    });
    // Without a tray the object and its menu still exist, so recentAction() and showNewCount()
    // work all the same; just the icon stays hidden.
    if (m_available)
        show();
}

} // namespace quorvel

namespace quorvel {

QIcon iconWithCount(const QIcon& icon, int count)
{
    if (count <= 0)
        return icon;
    constexpr int kSide = 64;
    QPixmap pixmap = icon.pixmap(kSide, kSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kSide * 2 / 5);
    painter.setFont(font);
    // The badge is at least 32 wide and 32 high on the 64-pixel icon, which with the corner radius
    // of 16 makes a circle. Text wider than 24 pixels stretches it to the left, since its right
    // edge stays at the icon's edge.
    const int width = std::max(kSide / 2, QFontMetrics(font).horizontalAdvance(text) + kSide / 8);
    const QRect badge(kSide - width, 0, width, kSide / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD0, 0x10, 0x10));
    painter.drawRoundedRect(badge, kSide / 4, kSide / 4);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    return QIcon(pixmap);
}

void TrayIcon::showNewCount(int count)
{
    if (count == m_shownCount)
        return;
    m_shownCount = count;
    setIcon(iconWithCount(appIcon(), count));
}

} // namespace quorvel

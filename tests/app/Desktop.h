#pragma once

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace quorvel::test {

// An X display of the test's own (Xvfb on a free display number) with a
// window manager (openbox) and, when asked, a system tray (trayer), so the
// program's windows meet the window system as on a user's desktop. Every
// process it starts ends with it, and with the test process should that die.
class Desktop
{
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the server with a screen of the given size and the window
    // manager; false with a reason when either does not come up.
    bool start(QString* error, const QSize& screen = QSize(1280, 1024));
    // Where the tray sits: a small box at the bottom right, or a panel along
    // the top of the screen whose room windows leave free.
    enum class TrayPlace { BottomRight, TopPanel };
    // Starts the tray. Whether it is up, the program asks the window system.
    bool startTray(QString* error, TrayPlace place = TrayPlace::BottomRight);

    // The DISPLAY value, such as ":5".
    QString display() const { return m_display; }

    // A property of a window as the window system holds it, through xprop:
    // the text after " = " (or after ":" for WM_STATE's lines), empty when
    // the window does not carry it.
    QString property(quint64 window, const QString& name) const;
    // The text of a string property (such as _NET_WM_NAME) without quotes.
    QString text(quint64 window, const QString& name) const;
    // "Normal", "Iconic", "Withdrawn", or empty when the window has no WM_STATE.
    QString wmState(quint64 window) const;
    // The screen's area that panels leave free, as the window manager
    // publishes it (_NET_WORKAREA).
    QRect workArea() const;
    // Clicks the left mouse button at a point of the screen, once or twice
    // in quick succession, through xdotool.
    void click(const QPoint& at, int clicks = 1) const;

private:
    std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments);
    QString run(const QString& program, const QStringList& arguments) const;

    QString m_display;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_tray;
};

} // namespace quorvel::test

#pragma once
// The benchmark's side of the X server: finding the program's windows,
// clicking and turning the wheel through XTEST as a mouse does, reading what
// is on screen, and timing how long the program's UI thread takes to answer
// a window manager's ping.
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace quorvel::bench {

class XProbe
{
public:
    // display: ":N". ok() tells whether the connection stands.
    explicit XProbe(const QString& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    bool ok() const { return m_connection != nullptr; }

    // The viewable top-level windows whose _NET_WM_PID is pid, largest first.
    QList<uint32_t> windowsOf(qint64 pid);
    // The window's rectangle on the screen; empty when it is gone.
    QRect geometry(uint32_t window);
    QString title(uint32_t window);

    void moveTo(QPoint screenPoint);
    void click(QPoint screenPoint, int button = 1);
    void wheel(QPoint screenPoint, int notches, bool down = true);
    // A key by its X keycode (xmodmap -pk), pressed and let go.
    void key(uint8_t keycode);
    // What the screen shows in rect (ARGB32).
    QImage grab(const QRect& rect);
    void sync();

private:
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
};

// Pings the program's window every few milliseconds from a thread of its
// own, as a window manager does to see whether a program still answers:
// the program answers from its UI thread's event loop, so the time to an
// answer is how long that thread was kept from its events.
class UiPinger
{
public:
    UiPinger(const QString& display, qint64 pid);
    ~UiPinger();
    UiPinger(const UiPinger&) = delete;
    UiPinger& operator=(const UiPinger&) = delete;

    // Starts a new reading: the longest answer from now on.
    void restart();
    // The longest answer in milliseconds since restart(), the one still
    // waited for included; and how many answers came.
    double longestMs();
    int answers();

private:
    void run();

    const QString m_display;
    const qint64 m_pid;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    double m_longestMs = 0;
    int m_answers = 0;
    qint64 m_waitingSinceNs = 0; // 0 when no ping is out
    qint64 m_restartNs = 0;
    std::thread m_thread;
};

// Milliseconds on a clock shared by the benchmark's threads.
qint64 monotonicNs();

} // namespace quorvel::bench

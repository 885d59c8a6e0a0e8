/*
 * Works an X server over XCB: it finds a process's windows, sends mouse and key input through
 * XTEST, reads pixels and times answers to window manager pings. XProbe and UiPinger hold separate
 * connections, the pinger's being opened and closed inside its own thread. Both find windows
 * through programWindows, which searches down from the root and sorts by area, and the pinger
 * pings the first, largest one. The pinger's thread and its callers share the readings under
 * m_mutex, while m_stop tells the thread to end.
 */
#include "XProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace quorvel::bench {

namespace {

constexpr qint64 kNsPerMs = 1000000;
constexpr int kPingGapMs = 5;
constexpr int kGiveUpMs = 10000;
constexpr int kSearchDepth = 5; // a tray icon sits deep in its tray

// The 0 asks the server to create the atom if it does not exist yet. Replies belong to the caller
// and must be freed; free() accepts the null of a failed request.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                                           nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Gives -1 when the window is gone or has no 32-bit _NET_WM_PID, which matches no real process.
qint64 pidOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    qint64 pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

// Viewable means that the window and its ancestors are all mapped; a window that is gone counts as
// not viewable.
bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window),
                                                                               nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t* c, xcb_window_t window)
{
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    std::vector<xcb_window_t> children;
    if (reply) {
        const xcb_window_t* first = xcb_query_tree_children(reply);
        children.assign(first, first + xcb_query_tree_children_length(reply));
    }
    std::free(reply);
    return children;
}

// Does not look below a window of the wanted process, even a hidden one, so the program's inner
// windows are not listed. Other windows, such as a window manager's frames, are searched through
// until depth runs out: 5 reaches the fifth level below the root.
void collect(xcb_connection_t* c, xcb_window_t window, int depth, qint64 pid, xcb_atom_t pidAtom,
             QList<uint32_t>& found)
{
    for (const xcb_window_t child : childrenOf(c, window)) {
        if (pidOf(c, child, pidAtom) == pid) {
            if (viewable(c, child))
                found << child;
            continue;
        }
        if (depth > 1)
            collect(c, child, depth - 1, pid, pidAtom, found);
    }
}

// A window's own x and y are relative to its parent, so its origin is translated to root
// coordinates instead. If either reply is missing the rectangle stays empty.
QRect geometryOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    QRect rect;
    if (size && place)
        rect = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(size);
    std::free(place);
    return rect;
}

QList<uint32_t> programWindows(xcb_connection_t* c, xcb_window_t root, qint64 pid)
{
    QList<uint32_t> found;
    collect(c, root, kSearchDepth, pid, atom(c, "_NET_WM_PID"), found);
    // Largest area first; a window that has gone has an empty rectangle and area 0.
    std::sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) {
        const QRect ra = geometryOf(c, root, a);
        const QRect rb = geometryOf(c, root, b);
        return ra.width() * ra.height() > rb.width() * rb.height();
    });
    return found;
}

xcb_connection_t* connectTo(const QString& display, xcb_window_t* root)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, which must still be disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return c;
}

} // namespace

// Nanoseconds from an arbitrary start, untouched when the wall clock is set; only differences mean
// something.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// On failure the connection stays null. The other methods use it without a check, so callers must
// ask ok() first.
XProbe::XProbe(const QString& display)
{
    m_connection = connectTo(display, &m_root);
}

XProbe::~XProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QList<uint32_t> XProbe::windowsOf(qint64 pid)
{
    return programWindows(m_connection, m_root, pid);
}

QRect XProbe::geometry(uint32_t window)
{
    return geometryOf(m_connection, m_root, window);
}

QString XProbe::title(uint32_t window)
{
    const xcb_atom_t name = atom(m_connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(m_connection, "UTF8_STRING");
    // The length counts units of 4 bytes, so at most 1024 bytes of title are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, utf8, 0, 256), nullptr);
    QString text;
    if (reply)
        text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

void XProbe::moveTo(QPoint screenPoint)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(screenPoint.x()),
                        int16_t(screenPoint.y()), 0);
    sync();
}

// Button events act where the pointer is and their coordinates are ignored, so the move has to
// come first.
void XProbe::click(QPoint screenPoint, int button)
{
    moveTo(screenPoint);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
}

void XProbe::wheel(QPoint screenPoint, int notches, bool down)
{
    moveTo(screenPoint);
    // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release per
    // notch.
    const uint8_t button = down ? 5 : 4;
    for (int i = 0; i < notches; ++i) {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }
    sync();
}

void XProbe::key(uint8_t keycode)
{
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
}

QImage XProbe::grab(const QRect& rect)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), ~0U),
        nullptr);
    QImage image;
    // Takes only pixels of 4 bytes. A failed request, as for a rectangle reaching beyond the
    // screen, gives a null image.
    if (reply && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4) {
        // The QImage made here only refers to the reply's memory, so it is copied before the reply
        // is freed.
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32)
                    .copy();
    }
    std::free(reply);
    return image;
}

// Asks for something that needs a reply. The server handles a connection's requests in order, so
// once the reply is here the input sent before has been processed.
void XProbe::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

UiPinger::UiPinger(const QString& display, qint64 pid) : m_display(display), m_pid(pid)
{
    // Set before the thread starts, because run() compares against it.
    m_restartNs = monotonicNs();
    m_thread = std::thread([this] { run(); });
}

UiPinger::~UiPinger()
{
    m_stop = true;
    m_thread.join();
}

// A ping already out is left alone: run() drops its answer, having been sent before m_restartNs,
// and longestMs() counts its wait only from here.
void UiPinger::restart()
{
    const std::lock_guard lock(m_mutex);
    m_restartNs = monotonicNs();
    m_longestMs = 0;
    m_answers = 0;
}

double UiPinger::longestMs()
{
    const std::lock_guard lock(m_mutex);
    double longest = m_longestMs;
    if (m_waitingSinceNs) {
        // For a ping sent at 100 ms with a restart at 130 ms, a call at 150 ms counts 20 ms, not
        // 50.
        const qint64 since = std::max(m_waitingSinceNs, m_restartNs);
        longest = std::max(longest, double(monotonicNs() - since) / kNsPerMs);
    }
    return longest;
}

int UiPinger::answers()
{
    const std::lock_guard lock(m_mutex);
    return m_answers;
}

// Sends one ping at a time: pick a window, send, wait for its answer or give up, record, pause. No
// window yet means trying again every 20 ms.
void UiPinger::run()
{
    xcb_window_t root = 0;
    xcb_connection_t* c = connectTo(m_display, &root);
    if (!c)
        return;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The program sends its answer to the root window, to those who listen
    // there for structure changes (Qt) or for those of its children.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    uint32_t cookie = 0;
    xcb_window_t target = 0;
    while (!m_stop) {
        if (!target) {
            const QList<uint32_t> windows = programWindows(c, root, m_pid);
            if (windows.isEmpty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            target = windows.first();
        }
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = protocols;
        event.data.data32[0] = ping;
        // The cookie takes the place of the timestamp, which the program sends back unchanged, so
        // a late answer to an earlier ping is not taken for this one.
        event.data.data32[1] = ++cookie;
        event.data.data32[2] = target;
        const qint64 sent = monotonicNs();
        {
            // Made known before sending, so that longestMs() can count a ping that is still
            // unanswered.
            const std::lock_guard lock(m_mutex);
            m_waitingSinceNs = sent;
        }
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        bool answered = false;
        bool lost = false;
        while (!answered && !lost && !m_stop) {
            pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
            // Wakes after 20 ms even without events, so that m_stop and the time limits below are
            // looked at.
            poll(&descriptor, 1, 20);
            while (xcb_generic_event_t* arrived = xcb_poll_for_event(c)) {
                // The top bit marks events sent by another client, as answers are; without the
                // mask they would not compare equal. Type 0 is an error.
                const uint8_t type = arrived->response_type & 0x7f;
                if (type == 0) {
                    lost = true; // the window went: Qt makes some anew
                } else if (type == XCB_CLIENT_MESSAGE) {
                    const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(arrived);
                    answered = answer->data.data32[0] == ping && answer->data.data32[1] == cookie;
                }
                std::free(arrived);
            }
            if (xcb_connection_has_error(c))
                m_stop = true;
            const qint64 waited = monotonicNs() - sent;
            // A window Qt made anew (or hid) meanwhile answers no more.
            if (waited > qint64(kGiveUpMs) * kNsPerMs || (waited > 50 * kNsPerMs && !viewable(c, target)))
                lost = true;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_waitingSinceNs = 0;
            // A ping given up adds neither to the longest time nor to the answers.
            if (answered && sent >= m_restartNs) {
                m_longestMs = std::max(m_longestMs, double(monotonicNs() - sent) / kNsPerMs);
                ++m_answers;
            }
        }
        if (lost)
            target = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPingGapMs));
    }
    xcb_disconnect(c);
}

} // namespace quorvel::bench

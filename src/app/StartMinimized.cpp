/*
 * Watches a window through an event filter and minimises it again, from the event loop, after its
 * next native surface is created; the filter then deletes itself.
 */
#include "app/StartMinimized.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace quorvel {

namespace {

class RecreationWatch : public QObject
{
public:
    explicit RecreationWatch(QWidget* window) : QObject(window), m_window(window) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                   == QPlatformSurfaceEvent::SurfaceCreated) {
            // Once the new window is shown: minimise it again.
            QTimer::singleShot(0, m_window, [window = QPointer<QWidget>(m_window)] {
                if (window)
                    window->showMinimized();
            });
            // Deferred, because the filter is still running this very call.
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

// Call it once the window has its first native surface, or that creation uses up the watch. The
// window owns the filter.
void keepMinimizedThroughRecreation(QWidget* window)
{
    window->installEventFilter(new RecreationWatch(window));
}

} // namespace quorvel

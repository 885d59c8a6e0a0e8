#pragma once

#include "notices/DesktopNotice.h"

#include <QDBusConnection>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace quorvel {

// Tells through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): the program's icon, an
// "Open" action (servers without actions leave it out) and the picture as the
// image hint. Calls are asynchronous; when no service answers, notShown
// hands the notice back for the program's own window.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // picture: the first item's thumbnail, may be null.
    void notify(const DesktopNotice& notice, const QImage& picture = {});
    // Whether a notification service is on the bus now.
    bool serviceAvailable() const;

signals:
    // "Open" (or the notice itself) was clicked.
    void openRequested(qint32 alertId);
    void notShown(const DesktopNotice& notice);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, qint32> m_alertOfNotice; // notices on view that have an action
};

} // namespace quorvel

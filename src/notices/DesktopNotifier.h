#pragma once

#include "notices/DesktopNotice.h"

#include <QDBusConnection>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QDBusServiceWatcher;

namespace quorvel {

// Tells through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): the program's icon, an
// "Open" action (servers without actions leave it out) and the picture as the
// image hint. The server's capabilities are asked once (again only when
// another server takes the name): where it lists "body-markup" the body is
// sent with &, < and > escaped, elsewhere as plain text, so text from outside
// never becomes markup or a link. Calls are asynchronous and leave in the
// order they were made; when no service answers, notShown hands the notice
// back for the program's own window.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Sends the notice now; picture: the first item's thumbnail, may be null.
    // A notice that names a picture address but comes without the picture
    // waits for addPicture(), on view meanwhile. Returns the number that
    // call takes.
    quint64 notify(const DesktopNotice& notice, const QImage& picture = {});
    // The thumbnail of a notice sent without one has come: the notice on
    // view is replaced by the same one with the picture. A null picture only
    // says none will come.
    void addPicture(quint64 ticket, const QImage& picture);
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
    struct Sent
    {
        quint64 ticket = 0;
        DesktopNotice notice;
        QImage picture;
        uint serverId = 0; // 0 until the server answered
        bool pictureCame = false; // addPicture() was called
    };
    void askCapabilities();
    void send(const Sent& sent, uint replacesId);
    void answered(quint64 ticket, uint serverId);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::optional<bool> m_bodyMarkup; // unknown until the server said
    bool m_asking = false;
    QList<Sent> m_waiting; // made before the capabilities were known
    QHash<quint64, Sent> m_awaitingPicture;
    QHash<uint, qint32> m_alertOfNotice; // notices on view that have an action
    quint64 m_lastTicket = 0;
};

// The body as the server takes it: with markup, &, < and > escaped; without,
// the text itself.
QString bodyForServer(const QString& plainText, bool serverReadsMarkup);

} // namespace quorvel

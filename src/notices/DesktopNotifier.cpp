/*
 * Sends notices over D-Bus and follows each one by a ticket until the server's id for it is known.
 * notify() queues a notice while the server's capabilities are unknown, otherwise send() makes the
 * call at once. A notice still lacking its picture is also kept in m_awaitingPicture, where
 * addPicture() and the server's answer may arrive in either order; whichever comes second triggers
 * a replacement call. Click signals are matched through m_alertOfNotice, which is filled from the
 * server's answers.
 */
#include "notices/DesktopNotifier.h"

#include "base/Logging.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <utility>

namespace quorvel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A click on the notice itself, and the button servers show for the rest.
const QString kClickAction = QStringLiteral("default");
const QString kOpenAction = QStringLiteral("open");
const QString kAppName = QStringLiteral("Quorvel Alert");
const QString kAppIcon = QStringLiteral("quorvel-alert");
// The server's own time on screen.
constexpr int kServerTimeout = -1;
// A thumbnail larger than this is scaled down before it travels.
constexpr int kPictureSide = 128;

// The "image-data" hint: width, height, row stride, alpha, bits per sample,
// channels, the pixels as RGBA bytes.
struct ImageHint
{
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ImageHint& hint)
{
    // The fixed 8 bits and 4 channels written below hold only for Format_RGBA8888, to which send()
    // converts. A picture of 128 by 96 travels with a stride of 512 and 49152 bytes.
    const QImage& image = hint.image;
    argument.beginStructure();
    argument << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ImageHint&)
{
    return argument; // never read back
}

} // namespace

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::ImageHint)

namespace quorvel {

QString bodyForServer(const QString& plainText, bool serverReadsMarkup)
{
    if (!serverReadsMarkup)
        return plainText;
    QString body;
    body.reserve(plainText.size());
    // One pass over the characters, so the "&" of an entity just written is not escaped again:
    // "a<b" becomes "a&lt;b".
    for (const QChar c : plainText) {
        if (c == QLatin1Char('&'))
            body += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            body += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            body += QLatin1String("&gt;");
        else
            body += c;
    }
    return body;
}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // D-Bus can marshal an ImageHint inside a variant only once the type is registered, so this
    // comes before any send().
    qDBusRegisterMetaType<ImageHint>();
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    // Another server may take the name (the desktop restarted): it is asked afresh.
    m_watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Forgetting the answer makes the next notify() queue its notice and ask the new server.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { m_bodyMarkup.reset(); });
}

bool DesktopNotifier::serviceAvailable() const
{
    return m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService);
}

quint64 DesktopNotifier::notify(const DesktopNotice& notice, const QImage& picture)
{
    const quint64 ticket = ++m_lastTicket;
    if (!m_bus.isConnected()) {
        // Emitted before notify() returns, so a receiver runs before the caller has the ticket.
        emit notShown(notice);
        return ticket;
    }
    Sent sent{ticket, notice, picture, 0, false};
    // Stored before any call leaves, so addPicture() finds the ticket even while the notice still
    // waits for the capabilities.
    if (picture.isNull() && !notice.pictureAddress.isEmpty())
        m_awaitingPicture.insert(ticket, sent);
    if (!m_bodyMarkup) {
        m_waiting.append(sent);
        askCapabilities();
        return ticket;
    }
    send(sent, 0);
    return ticket;
}

void DesktopNotifier::addPicture(quint64 ticket, const QImage& picture)
{
    const auto awaited = m_awaitingPicture.find(ticket);
    if (awaited == m_awaitingPicture.end())
        return;
    // There is no server id to replace yet. The picture is kept, and answered() sends it once the
    // id is known.
    if (awaited->serverId == 0) {
        // Not on view yet: goes along with the server's answer.
        awaited->picture = picture;
        awaited->pictureCame = true;
        return;
    }
    // Copied first, because erasing the entry invalidates the iterator and send() still needs the
    // notice.
    Sent sent = *awaited;
    m_awaitingPicture.erase(awaited);
    if (!picture.isNull()) {
        sent.picture = picture;
        send(sent, sent.serverId);
    }
}

void DesktopNotifier::askCapabilities()
{
    // Notices made while the question is open just join m_waiting; the one answer releases them
    // all.
    if (m_asking)
        return;
    m_asking = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *watcher;
        // Without an answer, plain text: markup only where the server says it
        // reads it. Asked again with the next notice.
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        // The list is emptied before sending, so no notice can go out twice. These copies carry no
        // picture that came meanwhile; that one sits in m_awaitingPicture and follows as a
        // replacement.
        const QList<Sent> waiting = std::exchange(m_waiting, {});
        for (const Sent& sent : waiting)
            send(sent, 0);
    });
}

void DesktopNotifier::send(const Sent& sent, uint replacesId)
{
    const DesktopNotice& notice = sent.notice;
    QStringList actions;
    // Actions go as pairs of key and label, so these four texts are two actions, both leading to
    // the same alert.
    if (notice.alertId >= 0)
        actions << kClickAction << QStringLiteral("Open") << kOpenAction << QStringLiteral("Open");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppIcon);
    if (!sent.picture.isNull()) {
        QImage picture = sent.picture;
        // The proportions are kept: 400 by 300 becomes 128 by 96. Smaller pictures are not
        // enlarged.
        if (picture.width() > kPictureSide || picture.height() > kPictureSide)
            picture = picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ImageHint{picture.convertToFormat(QImage::Format_RGBA8888)}));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The order and types of these arguments are fixed by the Notify method. A replacesId of 0
    // asks for a new notice. While the capabilities are still unknown after a failed question, the
    // body goes as plain text.
    call << kAppName << replacesId << kAppIcon << notice.summary
         << bodyForServer(notice.body, m_bodyMarkup.value_or(false)) << actions << hints << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 ticket = sent.ticket;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice, ticket, replacesId] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            logError(lcApp,
                     QStringLiteral("The desktop's notification service did not answer: ") + reply.error().name());
            // Only a first call hands the notice back. When a replacement fails, the notice was
            // already accepted without its picture, and showing it again would double it.
            if (replacesId == 0) {
                m_awaitingPicture.remove(ticket);
                emit notShown(notice);
            }
            return;
        }
        if (replacesId != 0)
            return; // the same notice, now with its picture
        // The server's id is known only from this answer, so clicks can be matched from here on.
        if (notice.alertId >= 0)
            m_alertOfNotice.insert(reply.value(), notice.alertId);
        answered(ticket, reply.value());
    });
}

void DesktopNotifier::answered(quint64 ticket, uint serverId)
{
    const auto awaited = m_awaitingPicture.find(ticket);
    if (awaited == m_awaitingPicture.end())
        return;
    // From now on addPicture() sends the replacement itself. If the picture came earlier, that is
    // done below.
    awaited->serverId = serverId;
    if (!awaited->pictureCame)
        return;
    const Sent sent = *awaited;
    m_awaitingPicture.erase(awaited);
    // A null picture means none will come, so the entry is dropped and the notice stays as it is.
    if (!sent.picture.isNull())
        send(sent, serverId);
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    // Ids without an entry are ignored, such as those of notices sent without an action.
    const auto found = m_alertOfNotice.constFind(id);
    if (found == m_alertOfNotice.constEnd() || (action != kClickAction && action != kOpenAction))
        return;
    emit openRequested(found.value());
}

void DesktopNotifier::onClosed(uint id, uint)
{
    // Drops the entry so that a later notice given the same id cannot open the old alert.
    m_alertOfNotice.remove(id);
}

} // namespace quorvel

#include "notices/DesktopNotifier.h"

#include "base/Logging.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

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

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    qDBusRegisterMetaType<ImageHint>();
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::serviceAvailable() const
{
    return m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService);
}

void DesktopNotifier::notify(const DesktopNotice& notice, const QImage& thumbnail)
{
    if (!m_bus.isConnected()) {
        emit notShown(notice);
        return;
    }
    QStringList actions;
    if (notice.alertId >= 0)
        actions << kClickAction << QStringLiteral("Open") << kOpenAction << QStringLiteral("Open");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppIcon);
    if (!thumbnail.isNull()) {
        QImage picture = thumbnail;
        if (picture.width() > kPictureSide || picture.height() > kPictureSide)
            picture = picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ImageHint{picture.convertToFormat(QImage::Format_RGBA8888)}));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << kAppName << uint(0) << kAppIcon << notice.summary << notice.body << actions << hints << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            logError(lcApp,
                     QStringLiteral("The desktop's notification service did not answer: ") + reply.error().name());
            emit notShown(notice);
            return;
        }
        if (notice.alertId >= 0)
            m_alertOfNotice.insert(reply.value(), notice.alertId);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    const auto found = m_alertOfNotice.constFind(id);
    if (found == m_alertOfNotice.constEnd() || (action != kClickAction && action != kOpenAction))
        return;
    emit openRequested(found.value());
}

void DesktopNotifier::onClosed(uint id, uint)
{
    m_alertOfNotice.remove(id);
}

} // namespace quorvel

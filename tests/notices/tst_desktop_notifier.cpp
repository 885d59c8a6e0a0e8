#include "TempHome.h"
#include "notices/DesktopNotifier.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace quorvel;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// What a Notify call brought.
struct NotifyCall
{
    QString app;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

} // namespace

// A stand-in for the desktop's notification service: records every Notify.
class StandInNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;

public slots:
    // The slots are the interface's D-Bus methods, called by these names.
    // NOLINTNEXTLINE(readability-identifier-naming)
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        calls << NotifyCall{app, icon, summary, body, actions, hints};
        return uint(40 + calls.size());
    }
    // NOLINTNEXTLINE(readability-identifier-naming)
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

class DesktopNotifierTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void notifyCarriesIconActionAndPicture();
    void openActionOpensTheAlert();
    void noServiceFallsBackToTheOwnWindow();

private:
    QProcess m_daemon;
    QString m_address;
};

void DesktopNotifierTest::initTestCase()
{
    // A bus of this test's own: the user's desktop is never told anything.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void DesktopNotifierTest::cleanupTestCase()
{
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void DesktopNotifierTest::notifyCarriesIconActionAndPicture()
{
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service1"));
    StandInNotifications standIn;
    QVERIFY(serviceBus.registerObject(kPath, &standIn, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(kService));

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program1")));
    QVERIFY(notifier.serviceAvailable());
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), QStringLiteral("2 new auction(s) found."), 12,
                                  QString(), QStringLiteral("markup")},
                    picture);
    QTRY_COMPARE(standIn.calls.size(), 1);
    const NotifyCall call = standIn.calls.first();
    QCOMPARE(call.summary, QStringLiteral("New Items: Lamps"));
    QCOMPARE(call.body, QStringLiteral("2 new auction(s) found."));
    QCOMPARE(call.icon, QStringLiteral("quorvel-alert"));
    QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("open"),
                                        QStringLiteral("Open")}));
    QVERIFY(call.hints.contains(QStringLiteral("image-data")));
    const QDBusArgument image = call.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    image.endStructure();
    // Scaled down before it travels, aspect kept.
    QCOMPARE(width, 128);
    QCOMPARE(height, 96);
    QCOMPARE(channels, 4);
    QCOMPARE(pixels.size(), stride * height);
    QCOMPARE(quint8(pixels.at(0)), quint8(0xFF)); // red first: RGBA
    QCOMPARE(notShown.count(), 0);
    serviceBus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("service1"));
}

void DesktopNotifierTest::openActionOpensTheAlert()
{
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service2"));
    StandInNotifications standIn;
    QVERIFY(serviceBus.registerObject(kPath, &standIn, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(kService));

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program2")));
    QSignalSpy opened(&notifier, &DesktopNotifier::openRequested);
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), QString(), 12, QString(), QString()});
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Cables"), QString(), 13, QString(), QString()});
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Cords"), QString(), 14, QString(), QString()});
    QTRY_COMPARE(standIn.calls.size(), 3);
    QTest::qWait(0);

    const auto emitSignal = [&](const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
        signal.setArguments(arguments);
        QVERIFY(serviceBus.send(signal));
    };
    // The second notice (id 42) is opened.
    emitSignal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("default")});
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toInt(), 13);
    // Once closed, its id means nothing any more.
    emitSignal(QStringLiteral("NotificationClosed"), {uint(41), uint(2)});
    emitSignal(QStringLiteral("ActionInvoked"), {uint(41), QStringLiteral("default")});
    emitSignal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("something else")});
    // Signals arrive in order: once the third notice's button is in, the
    // ignored ones before it have been seen too.
    emitSignal(QStringLiteral("ActionInvoked"), {uint(43), QStringLiteral("open")});
    QTRY_COMPARE(opened.last().first().toInt(), 14);
    QCOMPARE(opened.count(), 2);
    serviceBus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("service2"));
}

void DesktopNotifierTest::noServiceFallsBackToTheOwnWindow()
{
    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program3")));
    QTRY_VERIFY(!notifier.serviceAvailable());
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), QString(), 12, QString(), QStringLiteral("own")});
    QVERIFY(notShown.wait(10000));
    QCOMPARE(notShown.first().first().value<DesktopNotice>().fallbackMarkup, QStringLiteral("own"));

    // No bus at all: the same.
    DesktopNotifier offBus(QDBusConnection(QStringLiteral("no such connection")));
    QSignalSpy offBusNotShown(&offBus, &DesktopNotifier::notShown);
    offBus.notify(DesktopNotice{QStringLiteral("x"), QString(), -1, QString(), QStringLiteral("own")});
    QCOMPARE(offBusNotShown.count(), 1);
}

QUORVEL_TEST_GUI_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"

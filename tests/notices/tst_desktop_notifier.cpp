/*
 * Runs the desktop notifier against a private dbus-daemon, with a recording object in place of the
 * desktop's service, and times a thumbnail download from a slow local server. A test that needs a
 * service puts the recorder on the bus over one connection, drives the notifier over another, and
 * waits in the event loop until the calls have crossed. The tests share one bus, where the service
 * name has one owner at a time, so each has to give the name up before the next one runs.
 * Connection names differ throughout because Qt keeps them in one table for the whole process.
 */
#include "HttpTestServer.h"
#include "TempHome.h"
#include "notices/DesktopNotifier.h"
#include "notices/NoticeRouter.h"
#include "notices/ThumbnailLoader.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using namespace quorvel;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// What a Notify call brought.
struct NotifyCall
{
    QString app;
    // 0 asks for a new notice; another value is the id of the notice to replace.
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    // A flat list of pairs, key then label, as D-Bus carries it.
    QStringList actions;
    QVariantMap hints;
};

// The body as a server shows it.
struct Rendered
{
    QString text;
    bool formatted = false; // some of it bold, italic, ...
    bool linked = false; // some of it a live link
    bool unparsable = false; // "Unable to parse markup"
};

// As a server that reads Pango markup does (dunst): the body is parsed as
// markup of Pango's tags and the five XML entities; what does not parse has
// its tags stripped and the entities read, as dunst then shows it.
Rendered renderMarkup(const QString& body)
{
    static const QStringList kTags{QStringLiteral("b"),   QStringLiteral("i"),     QStringLiteral("u"),
                                   QStringLiteral("s"),   QStringLiteral("a"),     QStringLiteral("span"),
                                   QStringLiteral("big"), QStringLiteral("small"), QStringLiteral("sub"),
                                   QStringLiteral("sup"), QStringLiteral("tt"),    QStringLiteral("img")};
    Rendered rendered;
    // The reader takes a document with a single root, while a body is a fragment with loose text
    // in it, so a root is put round it. The loop then has to leave that root out when it looks at
    // tags.
    QXmlStreamReader xml(QStringLiteral("<markup>") + body + QStringLiteral("</markup>"));
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() != QLatin1String("markup")) {
            // An unknown tag counts as a parse error, so a title sent unescaped, such as "Cables
            // <USB-C> & adapters", is reported as unparsable and does not just lose a word.
            if (!kTags.contains(xml.name().toString())) {
                xml.raiseError(QStringLiteral("unknown tag"));
                break;
            }
            (xml.name() == QLatin1String("a") ? rendered.linked : rendered.formatted) = true;
        } else if (xml.isCharacters()) {
            // Text comes in pieces between the tags, with its entities already read, so it is
            // appended and not assigned.
            rendered.text += xml.text();
        }
    }
    if (xml.hasError()) {
        // Starts again from the raw body: the text gathered up to the error is dropped, and so are
        // the flags set by tags before it.
        rendered = Rendered{body, false, false, true};
        rendered.text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        rendered.text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        rendered.text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        rendered.text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        rendered.text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        // Has to come last. Read first, "&amp;lt;" would become "&lt;" and then "<", which is one
        // decoding too many.
        rendered.text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return rendered;
}

} // namespace

// A stand-in for the desktop's notification service: lists the capabilities
// it is given, records every Notify and shows the body as such a server does:
// as markup where it lists "body-markup", as it comes where it does not.
class StandInNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The default set lacks "body-markup", so a test that passes nothing gets its bodies shown as
    // they come.
    explicit StandInNotifications(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
        : m_capabilities(std::move(capabilities))
    {
    }
    QList<NotifyCall> calls;
    QList<Rendered> shown;
    int capabilityQuestions = 0;

public slots:
    // The slots are the interface's D-Bus methods, called by these names.
    // NOLINTNEXTLINE(readability-identifier-naming)
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        calls << NotifyCall{app, replacesId, icon, summary, body, actions, hints};
        // Rendered{body} leaves all three flags false, so for a plain server the text alone
        // decides whether a check passes.
        shown << (m_capabilities.contains(QStringLiteral("body-markup")) ? renderMarkup(body) : Rendered{body});
        // The call is already in the list when its size is read, so the first notice gets id 41,
        // the second 42 and the third 43. The tests write these numbers out. A replacement keeps
        // the id it names.
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
    // NOLINTNEXTLINE(readability-identifier-naming)
    QStringList GetCapabilities()
    {
        ++capabilityQuestions;
        return m_capabilities;
    }

private:
    const QStringList m_capabilities;
};

// The stand-in on the bus for one test: there while it lives, gone after,
// however the test ended.
class ServiceOnBus
{
public:
    ServiceOnBus(const QString& address, const QString& name, StandInNotifications& standIn)
        : m_name(name), m_bus(QDBusConnection::connectToBus(address, name))
    {
        m_registered = m_bus.registerObject(kPath, &standIn, QDBusConnection::ExportAllSlots)
                       && m_bus.registerService(kService);
    }
    // Gives the name up first, so that the next test can claim it. disconnectFromBus takes the
    // connection out of Qt's table; the connection itself closes when the last QDBusConnection
    // that refers to it, here m_bus, is gone.
    ~ServiceOnBus()
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_name);
    }
    // A copy's destructor would take the service off the bus while the first object still counts
    // on it.
    ServiceOnBus(const ServiceOnBus&) = delete;
    ServiceOnBus& operator=(const ServiceOnBus&) = delete;
    bool registered() const { return m_registered; }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// Qt Test runs the slots in the order they are declared, between initTestCase and cleanupTestCase.
// A slot with a _data partner runs once for each row that the partner adds.
class DesktopNotifierTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void notifyCarriesIconActionAndPicture();
    void openActionOpensTheAlert();
    void noServiceFallsBackToTheOwnWindow();
    void outsideTextNeverBecomesMarkup_data();
    void outsideTextNeverBecomesMarkup();
    void pictureIsFilledInWhenItArrives();
    void drippingPictureIsGivenUp();

private:
    QProcess m_daemon;
    QString m_address;
    // Counted up for each data row, so that no two rows share a connection name.
    int m_connections = 0;
};

void DesktopNotifierTest::initTestCase()
{
    // A bus of this test's own: the user's desktop is never told anything.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    // A skip in initTestCase skips the whole class, so a machine without the daemon reports no
    // failures.
    if (!m_daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    // The daemon prints its address on descriptor 1, its standard output. Waiting for a whole line
    // keeps a half-written address from being read.
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void DesktopNotifierTest::cleanupTestCase()
{
    // Reaches the daemon itself, because --nofork kept it in the process started here. The wait
    // lets it end before the QProcess is destroyed, which would otherwise complain about a running
    // process.
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

// A picture handed to notify() together with the notice has to travel in that same call, as the
// "image-data" hint.
void DesktopNotifierTest::notifyCarriesIconActionAndPicture()
{
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service1"));
    StandInNotifications standIn;
    QVERIFY(serviceBus.registerObject(kPath, &standIn, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(kService));

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program1")));
    // Expected without a wait: the name was owned before the notifier was built.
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
    // Two keys with one label: by the notification specification "default" is what a click on the
    // notice itself invokes, while "open" gets a button.
    QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("open"),
                                        QStringLiteral("Open")}));
    QVERIFY(call.hints.contains(QStringLiteral("image-data")));
    // The hint is a structure inside a variant, which Qt hands over undecoded. Its fields have to
    // be read one by one in the order of the signature, with the pixel bytes last.
    const QDBusArgument image = call.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
    image.endStructure();
    // Scaled down before it travels, aspect kept.
    QCOMPARE(width, 128);
    // 128 / 400 is 0.32, and 300 * 0.32 is 96.
    QCOMPARE(height, 96);
    QCOMPARE(channels, 4);
    // Goes by the stride, so rows with padding pass too; without padding it is 128 * 4 = 512 bytes
    // a row and 49152 in all.
    QCOMPARE(pixels.size(), stride * height);
    // QImage's own 32-bit layout starts with blue on a little-endian machine, which would give 0
    // here for a red picture.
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
    // The calls are recorded by now; this gives the event loop another turn for the replies that
    // bring the ids back.
    QTest::qWait(0);

    // Sends from the connection that owns the service name, as the real service would. The ids are
    // written as uint because the type becomes part of the message's signature, and an int would
    // make it a different one.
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
    // No close was sent for 42, so here it is the unknown key that has to be ignored, not the id.
    emitSignal(QStringLiteral("ActionInvoked"), {uint(42), QStringLiteral("something else")});
    // Signals arrive in order: once the third notice's button is in, the
    // ignored ones before it have been seen too.
    emitSignal(QStringLiteral("ActionInvoked"), {uint(43), QStringLiteral("open")});
    // The list already has one entry, so last() is valid at once and gives 13 until the new signal
    // comes in.
    QTRY_COMPARE(opened.last().first().toInt(), 14);
    QCOMPARE(opened.count(), 2);
    serviceBus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("service2"));
}

void DesktopNotifierTest::noServiceFallsBackToTheOwnWindow()
{
    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program3")));
    // The earlier tests have given the name up, but word of that may still be on its way, hence
    // the retry.
    QTRY_VERIFY(!notifier.serviceAvailable());
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), QString(), 12, QString(), QStringLiteral("own")});
    // wait() sees only signals sent after it is called, so with a bus the failure has to be told
    // later, from the event loop.
    QVERIFY(notShown.wait(10000));
    QCOMPARE(notShown.first().first().value<DesktopNotice>().fallbackMarkup, QStringLiteral("own"));

    // No bus at all: the same.
    DesktopNotifier offBus(QDBusConnection(QStringLiteral("no such connection")));
    QSignalSpy offBusNotShown(&offBus, &DesktopNotifier::notShown);
    offBus.notify(DesktopNotice{QStringLiteral("x"), QString(), -1, QString(), QStringLiteral("own")});
    // Read straight after notify(): with a connection that does not exist, the notice has to come
    // back before the call returns.
    QCOMPARE(offBusNotShown.count(), 1);
}

void DesktopNotifierTest::outsideTextNeverBecomesMarkup_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("title");
    const QStringList markup{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("body-hyperlinks")};
    // Without "body-markup" a body must go out unescaped, or the user would read "&lt;" as text.
    const QStringList plain{QStringLiteral("actions"), QStringLiteral("body")};
    // Each title catches another mistake: a false tag with a bare ampersand, markup that parses
    // and would show bold with a link, text that looks escaped already and must be escaped once
    // more, and loose signs.
    const QStringList titles{QStringLiteral("Cables <USB-C> & adapters"),
                             QStringLiteral("<b>Bold</b> lot, <a href=\"https://evil.example/\">see here</a>"),
                             QStringLiteral("Fish &amp; chips &lt;b&gt; &nbsp;"), QStringLiteral("5 < 6 > 4 &")};
    for (const QString& title : titles) {
        QTest::addRow("markup server: %s", qPrintable(title)) << markup << title;
        QTest::addRow("plain server: %s", qPrintable(title)) << plain << title;
    }
}

void DesktopNotifierTest::outsideTextNeverBecomesMarkup()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, title);
    const QString name = QStringLiteral("markup%1").arg(++m_connections);
    StandInNotifications standIn(capabilities);
    const ServiceOnBus service(m_address, name + QStringLiteral("service"), standIn);
    QVERIFY(service.registered());

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, name));
    FoundItem item;
    item.title = title;
    item.price = QStringLiteral("4.00");
    item.currency = QStringLiteral("USD");
    const QString body = newItemsBody(NewItems{QStringLiteral("Lamps"), 3, 1, {item}});
    // Both notices go out with no turn of the event loop between them, so one question about the
    // capabilities has to serve both.
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), body, 3, QString(), QString()});
    notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), body, 3, QString(), QString()});
    QTRY_COMPARE(standIn.calls.size(), 2);
    // Asked once, not with every notice.
    QCOMPARE(standIn.capabilityQuestions, 1);
    for (const Rendered& shown : std::as_const(standIn.shown)) {
        QVERIFY2(!shown.unparsable, qPrintable(standIn.calls.first().body));
        // Compares what the reader sees, not what was sent: "5 < 6 > 4 &" has to show letter for
        // letter, followed by its price, on either kind of server.
        QVERIFY2(shown.text.contains(title + QStringLiteral(" \u2014 4.00 USD")), qPrintable(shown.text));
        QVERIFY(!shown.formatted);
        QVERIFY(!shown.linked);
    }
}

void DesktopNotifierTest::pictureIsFilledInWhenItArrives()
{
    StandInNotifications standIn;
    const ServiceOnBus service(m_address, QStringLiteral("service4"), standIn);
    QVERIFY(service.registered());

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("program4")));
    // The number returned is the notifier's own handle for addPicture(), not the service's id: the
    // two lamps and cables handles are matched below with the ids 41 and 42.
    const quint64 lamps = notifier.notify(DesktopNotice{QStringLiteral("New Items: Lamps"), QStringLiteral("1"), 12,
                                                        QStringLiteral("http://pics.example/1.jpg"), QString()});
    const quint64 cables = notifier.notify(DesktopNotice{QStringLiteral("New Items: Cables"), QStringLiteral("2"), 13,
                                                         QStringLiteral("http://pics.example/2.jpg"), QString()});
    // Both on view at once, in the order told, without their pictures yet.
    QTRY_COMPARE(standIn.calls.size(), 2);
    QCOMPARE(standIn.calls.at(0).summary, QStringLiteral("New Items: Lamps"));
    QCOMPARE(standIn.calls.at(1).summary, QStringLiteral("New Items: Cables"));
    QVERIFY(!standIn.calls.at(0).hints.contains(QStringLiteral("image-data")));

    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The pictures come in the opposite order to the notices, so pairing them by order of arrival
    // would fail.
    notifier.addPicture(cables, picture);
    notifier.addPicture(lamps, QImage()); // none came: the notice stays as it is
    QTRY_COMPARE(standIn.calls.size(), 3);
    const NotifyCall refill = standIn.calls.at(2);
    QCOMPARE(refill.replacesId, uint(42)); // the cables notice, replaced in place
    QCOMPARE(refill.summary, QStringLiteral("New Items: Cables"));
    QVERIFY(refill.hints.contains(QStringLiteral("image-data")));
    // Leaves time for a fourth call, in case the empty picture caused a needless refill of the
    // lamps notice.
    QTest::qWait(100);
    QCOMPARE(standIn.calls.size(), 3);
}

void DesktopNotifierTest::drippingPictureIsGivenUp()
{
    // One byte every half second: each restarts a transfer time-out.
    test::HttpTestServer server;
    // At that pace the 4096 bytes would take 2048 seconds, so only a limit on the whole transfer
    // can end it.
    server.enqueue(test::Answer::drip(QByteArray(4096, 'x'), 500, false));
    ThumbnailLoader loader(nullptr, std::chrono::milliseconds(1500));
    QElapsedTimer clock;
    clock.start();
    // Tells "no answer yet" from "answered with a null picture", which is how giving up is
    // reported.
    std::optional<QImage> result;
    loader.load(server.url(QStringLiteral("/pic.jpg")), QSize(36, 36), &loader,
                [&result](const QImage& picture) { result = picture; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY(result->isNull());
    // Leaves room above the limit of 1.5 seconds for a slow machine, yet far less than the
    // transfer would need.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

QUORVEL_TEST_GUI_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"

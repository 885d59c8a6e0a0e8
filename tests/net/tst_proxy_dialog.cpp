/*
 * Drives ProxyDialog through its own controls and compares three places that hold the proxy
 * settings: the controls, the process-wide values behind currentProxy, and the settings store.
 * Making the dialog loads the store into the controls and the current values; an accepted close
 * copies the controls back into both. Tests therefore store values first, make the dialog next and
 * act on it last. The Close button refuses an incomplete proxy with a message box, while the close
 * box accepts it as it stands. init empties the store and the current values, so no test sees the
 * settings of another.
 */
#include "TempHome.h"
#include "net/ProxyDialog.h"
#include "net/ProxySettings.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <optional>

using namespace quorvel;

namespace {

// Value names under keys::kProxy. The tests seed and read back the store with them, so they must
// stay the names the dialog itself uses.
const QString kUse = QStringLiteral("useproxy");
const QString kServer = QStringLiteral("proxyserv");
const QString kPort = QStringLiteral("proxyport");

// A value to store before the dialog is made: absent, an integer or a text.
using Stored = std::optional<QVariant>;

// The variant's type picks the stored type: Stored(1) becomes an integer, a Stored text "1" a
// string. An absent value writes nothing at all, so three absent values leave the proxy key
// uncreated.
void store(const QString& name, const Stored& value)
{
    if (!value)
        return;
    SettingsStore settings;
    if (value->typeId() == QMetaType::Int)
        settings.writeInteger(keys::kProxy, name, value->toInt());
    else
        settings.writeString(keys::kProxy, name, value->toString());
}

// Answers the next message box with OK and notes its text.
class MessageCatcher
{
public:
    // Polls with a timer because a modal message box runs its own event loop inside the click that
    // opened it, and the test's code stands still until the box is answered. The timer goes on
    // firing in that loop. An instance must therefore exist before the click that may raise a box.
    MessageCatcher()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Other modal widgets fail the cast and are left alone; the next tick looks again.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                icons << box->icon();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start();
    }
    // One entry per answered box, so comparing the whole list also catches a second, unexpected
    // message.
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    // Declared last and so destroyed first: the lambda that writes to the two lists cannot run
    // once they are gone.
    QTimer m_timer;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QVariant>)

class TestProxyDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsWhatIsStored_data();
    void loadsWhatIsStored();
    void hugeAndBinaryValuesLoadHarmlessly();
    void boxEnablesBothFields();
    void typedPortText_data();
    void typedPortText();
    void pastedPortTextIsKept();
    void closing_data();
    void closing();
    void unchangedSettingsAreStillWritten();
    void turningTheProxyOffReachesTheValues();
    void showingKeepsWhatWasTyped();

private:
    std::unique_ptr<ProxyDialog> makeDialog();
    // These look up the controls by object name on every call, so m_dialog must be set first, and
    // renaming a control in the dialog breaks the lookup.
    QCheckBox* box() const { return m_dialog->findChild<QCheckBox*>(QStringLiteral("cbUseProxy")); }
    QLineEdit* server() const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("edServer")); }
    QLineEdit* port() const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("edPort")); }
    QPushButton* closeButton() const { return m_dialog->findChild<QPushButton*>(QStringLiteral("agbClose")); }

    // A member, not a local, so that a test can replace it and cleanup destroys it even when a
    // failed check leaves the test early.
    std::unique_ptr<ProxyDialog> m_dialog;
};

// Runs before every test and every data row. Both steps are needed: the current values belong to
// the process and outlive the dialog as well as the settings file.
void TestProxyDialog::init()
{
    QFile::remove(SettingsStore::filePath());
    setCurrentProxy({});
}

void TestProxyDialog::cleanup()
{
    m_dialog.reset();
}

// Loading happens in the constructor, so whatever a test wants loaded must be stored before this
// call.
std::unique_ptr<ProxyDialog> TestProxyDialog::makeDialog()
{
    return std::make_unique<ProxyDialog>();
}

// Columns of type Stored let a row vary the stored type as well as the value: integer 1 switches
// the proxy on, while text "1" counts as no switch and leaves it off. The port is plain text, so
// "80.8" comes through unchanged.
void TestProxyDialog::loadsWhatIsStored_data()
{
    QTest::addColumn<Stored>("use");
    QTest::addColumn<Stored>("address");
    QTest::addColumn<Stored>("portText");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("expectedAddress");
    QTest::addColumn<QString>("expectedPort");

    const Stored none;
    QTest::newRow("first start, no key") << none << none << none << false << ""
                                         << "";
    QTest::newRow("stored off with an address")
        << Stored(0) << Stored(QStringLiteral("proxy.lan")) << none << false << "proxy.lan"
        << "";
    QTest::newRow("stored on") << Stored(1) << Stored(QStringLiteral("10.0.0.1")) << Stored(QStringLiteral("3128"))
                               << true << "10.0.0.1"
                               << "3128";
    QTest::newRow("any non-zero number is on") << Stored(7) << none << none << true << ""
                                               << "";
    QTest::newRow("switch stored as text is not read")
        << Stored(QStringLiteral("1")) << none << Stored(QStringLiteral("80.8")) << false << ""
        << "80.8";
}

// Checks the controls and the current values straight after construction, with no show or close
// between. The last comparison asks whether each optional holds something, not what it holds:
// Stored(0) counts as present, so the key must exist there, while three absent values must leave
// it absent.
void TestProxyDialog::loadsWhatIsStored()
{
    QFETCH(Stored, use);
    QFETCH(Stored, address);
    QFETCH(Stored, portText);
    QFETCH(bool, checked);
    QFETCH(QString, expectedAddress);
    QFETCH(QString, expectedPort);
    store(kUse, use);
    store(kServer, address);
    store(kPort, portText);

    m_dialog = makeDialog();

    QCOMPARE(box()->isChecked(), checked);
    QCOMPARE(server()->text(), expectedAddress);
    QCOMPARE(port()->text(), expectedPort);
    // Loading never runs the box's click rule.
    QVERIFY(server()->isEnabled());
    QVERIFY(port()->isEnabled());
    const ProxyValues current = currentProxy();
    QCOMPARE(current.useProxy, checked);
    QCOMPARE(current.server, expectedAddress);
    QCOMPARE(current.port, expectedPort);
    // Loading creates nothing.
    QCOMPARE(SettingsStore().keyExists(keys::kProxy), bool(use || address || portText));
}

void TestProxyDialog::hugeAndBinaryValuesLoadHarmlessly()
{
    // QStringLiteral takes its length from the literal, so the NUL after the first letter does not
    // end the text and the characters behind it are tested too.
    const QString binary = QStringLiteral("a\u0000b\u0001\u001b[31m\uFFFF\r\n");
    store(kUse, Stored(-1));
    // Two million characters are far past QLineEdit's default limit of 32767, so the field cuts
    // the text. The checks compare with what the field kept, not with what was stored.
    store(kServer, Stored(QString(2'000'000, QLatin1Char('x')) + binary));
    store(kPort, Stored(binary));

    m_dialog = makeDialog();

    QVERIFY(box()->isChecked());
    QVERIFY(server()->text().size() <= server()->maxLength());
    // The values hold exactly what the fields hold.
    QCOMPARE(currentProxy().server, server()->text());
    QCOMPARE(currentProxy().port, port()->text());
    // The dialog was not shown, yet this close must write the shortened address back over the huge
    // one.
    m_dialog->close();
    QCOMPARE(SettingsStore().readString(keys::kProxy, kServer), std::optional<QString>(server()->text()));
}

// After loading, both fields are enabled although the box is clear. The first click therefore
// shows just that they stay enabled, the second that clearing the box disables them, and the third
// that the rule works in both directions.
void TestProxyDialog::boxEnablesBothFields()
{
    m_dialog = makeDialog();
    m_dialog->show();
    box()->click();
    QVERIFY(box()->isChecked());
    QVERIFY(server()->isEnabled() && port()->isEnabled());
    box()->click();
    QVERIFY(!server()->isEnabled() && !port()->isEnabled());
    box()->click();
    QVERIFY(server()->isEnabled() && port()->isEnabled());
}

void TestProxyDialog::typedPortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits") << "8080" << 0 << "8080";
    QTest::newRow("a full stop passes") << "80.8" << 0 << "80.8";
    // Traced by character: 8 stays, a goes, 0 stays, space, minus and plus go, 8 stays, x and the
    // comma go, 0 stays, which leaves 8080.
    QTest::newRow("letters, signs and spaces dropped") << "8a0 -+8x,0" << 0 << "8080";
    QTest::newRow("backspace works") << "31288" << 1 << "3128";
    QTest::newRow("other digit systems dropped") << QStringLiteral("8\u0661\u00B29") << 0 << "89";
}

void TestProxyDialog::typedPortText()
{
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, expected);
    m_dialog = makeDialog();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));

    // Each character as a key press that types it, whatever the keyboard.
    for (const QChar character : typed)
        QTest::sendKeyEvent(QTest::Click, port(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    // Backspace arrives as a key press like the characters do, so the key filter has to let it
    // through: 31288 less one character is 3128.
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(port(), Qt::Key_Backspace);
    QCOMPARE(port()->text(), expected);
}

// The filter applies to typed keys, not to pasted text: letters, space and exclamation mark all
// stay in the field.
void TestProxyDialog::pastedPortTextIsKept()
{
    m_dialog = makeDialog();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QApplication::clipboard()->setText(QStringLiteral("port 80!"));
    // Makes sure the clipboard took the text, so that a clipboard fault is not mistaken for a
    // fault of the field.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("port 80!"));
    port()->setFocus();
    QTest::keySequence(port(), QKeySequence::Paste);
    QCOMPARE(port()->text(), QStringLiteral("port 80!"));
}

// A warning needs three things together: the proxy on, an empty address or port, and the Close
// button. The same incomplete input leaves without a warning through the close box, and with the
// proxy off empty fields are accepted either way.
void TestProxyDialog::closing_data()
{
    QTest::addColumn<bool>("use");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<bool>("warned");

    QTest::newRow("on, port missing, Close") << true << "proxy.lan"
                                             << "" << false << true;
    QTest::newRow("on, address missing, Close") << true << ""
                                                << "8080" << false << true;
    QTest::newRow("on, port missing, close box") << true << "proxy.lan"
                                                 << "" << true << false;
    QTest::newRow("on and complete, Close") << true << "proxy.lan"
                                            << "8080" << false << false;
    QTest::newRow("off and empty, Close") << false << ""
                                          << "" << false << false;
    QTest::newRow("off with an address, close box") << false << "proxy.lan"
                                                    << "" << true << false;
}

void TestProxyDialog::closing()
{
    QFETCH(bool, use);
    QFETCH(QString, address);
    QFETCH(QString, portText);
    QFETCH(bool, byCloseBox);
    QFETCH(bool, warned);
    m_dialog = makeDialog();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // init emptied the store, so the box starts clear: one click turns it on, and no click leaves
    // it off.
    if (use)
        box()->click();
    server()->setText(address);
    port()->setText(portText);

    // Must be running before the click below, which does not return until a message box has been
    // answered.
    MessageCatcher messages;
    if (byCloseBox)
        m_dialog->close();
    else
        closeButton()->click();

    QCOMPARE(messages.texts, warned ? QStringList{QStringLiteral("You have missed a setting")} : QStringList{});
    if (warned)
        QCOMPARE(messages.icons.first(), QMessageBox::Critical);
    // A refused close leaves the dialog open for correction; an accepted one hides it.
    QCOMPARE(m_dialog->isVisible(), warned);
    const SettingsStore settings;
    // A refused close must leave no trace: not even the key is created, and the current values
    // stay at their defaults although the box is ticked.
    if (warned) {
        QVERIFY(!settings.keyExists(keys::kProxy));
        QCOMPARE(currentProxy().useProxy, false);
        return;
    }
    // The switch is stored as integer 1 or 0, the other two as text. An empty field must be stored
    // as an empty text: an optional holding "" does not equal one holding nothing.
    QCOMPARE(settings.readInteger(keys::kProxy, kUse), std::optional<qint32>(use ? 1 : 0));
    QCOMPARE(settings.readString(keys::kProxy, kServer), std::optional<QString>(address));
    QCOMPARE(settings.readString(keys::kProxy, kPort), std::optional<QString>(portText));
    const ProxyValues current = currentProxy();
    QCOMPARE(current.useProxy, use);
    QCOMPARE(current.server, address);
    QCOMPARE(current.port, portText);
}

// Closing must write every value, not just the changed ones. The port is overwritten with 1 and
// the address deleted behind the open dialog; the user changes nothing, yet the close brings back
// 8080 and proxy.lan as loaded.
void TestProxyDialog::unchangedSettingsAreStillWritten()
{
    store(kUse, Stored(1));
    store(kServer, Stored(QStringLiteral("proxy.lan")));
    store(kPort, Stored(QStringLiteral("8080")));
    m_dialog = makeDialog();
    // Something else changes the stored values while the dialog is open.
    SettingsStore settings;
    settings.writeString(keys::kProxy, kPort, QStringLiteral("1"));
    settings.deleteValue(keys::kProxy, kServer);

    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape); // closes as the close box does

    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(settings.readString(keys::kProxy, kPort), std::optional<QString>(QStringLiteral("8080")));
    QCOMPARE(settings.readString(keys::kProxy, kServer), std::optional<QString>(QStringLiteral("proxy.lan")));
}

void TestProxyDialog::turningTheProxyOffReachesTheValues()
{
    store(kUse, Stored(1));
    store(kServer, Stored(QStringLiteral("proxy.lan")));
    store(kPort, Stored(QStringLiteral("8080")));
    m_dialog = makeDialog();
    QVERIFY(currentProxy().useProxy);

    m_dialog->show();
    box()->click();
    QVERIFY(currentProxy().useProxy); // only a close copies the controls
    // With the box clear, Close does not demand complete fields. The address must outlast
    // switching off, although its field is disabled by then.
    closeButton()->click();

    QVERIFY(!currentProxy().useProxy);
    QCOMPARE(currentProxy().server, QStringLiteral("proxy.lan"));
    QCOMPARE(SettingsStore().readInteger(keys::kProxy, kUse), std::optional<qint32>(0));
}

// Reuses one dialog object: the second show must neither clear nor reload the controls. Address
// and port are both filled in, because Close would otherwise open a message box that nothing here
// answers.
void TestProxyDialog::showingKeepsWhatWasTyped()
{
    m_dialog = makeDialog();
    m_dialog->show();
    box()->click();
    server()->setText(QStringLiteral("proxy.lan"));
    port()->setText(QStringLiteral("8080"));
    closeButton()->click();
    m_dialog->show();
    QVERIFY(box()->isChecked());
    QCOMPARE(server()->text(), QStringLiteral("proxy.lan"));
    QCOMPARE(port()->text(), QStringLiteral("8080"));
    QVERIFY(!m_dialog->isModal());
}

QUORVEL_TEST_GUI_MAIN(TestProxyDialog)
#include "tst_proxy_dialog.moc"

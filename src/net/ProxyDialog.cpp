/*
 * Shows the stored proxy settings and stores them again whenever the dialog closes. The
 * constructor builds the controls, then fills them and passes their values to setCurrentProxy. The
 * Close button first checks that the entry is complete; the close box and Escape do not. All three
 * end in closeEvent, the one place that calls storeProxy, so no button or key closes the dialog
 * and discards the changes.
 */
#include "net/ProxyDialog.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "net/ProxyStore.h"
#include "ui/EditionSkin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {
constexpr int kClientWidth = 303;
constexpr int kClientHeight = 231;
constexpr int kPortFieldWidth = 60;

// A key press that would put printable text into a field. Shortcuts (paste
// included) are left alone: Ctrl or Meta held, except with Alt, which is how
// AltGr characters arrive on some systems.
bool typesText(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const bool shortcut = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier);
    const QString text = key.text();
    // Backspace and Enter carry control characters, which are not printable, and arrow keys carry
    // no text, so they count as no typing and still reach the field.
    return !shortcut && !text.isEmpty() && text.at(0).isPrint();
}
} // namespace

ProxyDialog::ProxyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgProxyW"));
    // Has to come before showStoredProxy, which writes through the control pointers set in here.
    buildControls();
    skinProxyDialog(this);
    showStoredProxy();
}

void ProxyDialog::buildControls()
{
    setWindowTitle(QStringLiteral("Proxy Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    auto* explanation = new QLabel(
        QStringLiteral("If you use a proxy server to view websites then check the box below and "
                       "enter the server address and port number."),
        this);
    explanation->setObjectName(QStringLiteral("lbExplanation"));
    explanation->setWordWrap(true);

    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlProxy"));
    m_useProxy = new QCheckBox(QStringLiteral("Use proxy server"), panel);
    m_useProxy->setObjectName(QStringLiteral("cbUseProxy"));
    auto* serverCaption = new QLabel(QStringLiteral("Proxy server address"), panel);
    serverCaption->setObjectName(QStringLiteral("lbServer"));
    m_server = new QLineEdit(panel);
    m_server->setObjectName(QStringLiteral("edServer"));
    serverCaption->setBuddy(m_server);
    auto* portCaption = new QLabel(QStringLiteral("Proxy server port"), panel);
    portCaption->setObjectName(QStringLiteral("lbPort"));
    m_port = new QLineEdit(panel);
    m_port->setObjectName(QStringLiteral("edPort"));
    m_port->setFixedWidth(kPortFieldWidth);
    // Sends the port field's events through eventFilter before the field itself sees them.
    m_port->installEventFilter(this);
    portCaption->setBuddy(m_port);

    auto* fields = new QGridLayout(panel);
    fields->addWidget(m_useProxy, 0, 0, 1, 2);
    fields->addWidget(serverCaption, 1, 0);
    fields->addWidget(m_server, 1, 1);
    fields->addWidget(portCaption, 2, 0);
    fields->addWidget(m_port, 2, 1, Qt::AlignLeft);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("agbClose"));
    // As the default button it also answers Enter pressed in a field, which then goes through the
    // completeness check.
    close->setDefault(true);

    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(panel);
    layout->addStretch(1);
    layout->addLayout(closing);

    // Clicks only: setting the box from the stored value leaves the fields be.
    connect(m_useProxy, &QCheckBox::clicked, this, &ProxyDialog::enableServerFields);
    connect(close, &QPushButton::clicked, this, &ProxyDialog::closeIfComplete);

    // Half the dialog's size is taken off the screen's centre to get the top left corner: in a
    // free area of 1920 by 1040 at the origin, (959, 519) less (151, 115) gives (808, 404).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProxyDialog::showStoredProxy()
{
    QUORVEL_LOG_SCOPE(lcNet);
    const StoredProxy stored = loadStoredProxy();
    // Each value is tested by itself. One that is not in the store leaves its control as built:
    // box unticked, field empty.
    if (stored.useProxy)
        m_useProxy->setChecked(*stored.useProxy);
    if (stored.server)
        m_server->setText(*stored.server);
    if (stored.port)
        m_port->setText(*stored.port);
    // Takes the values from the controls rather than from the store, so that those missing there
    // are filled in by what the dialog shows.
    setCurrentProxy(controlValues());
}

ProxyValues ProxyDialog::controlValues() const
{
    // Disabled fields are read as well, so unticking the box does not lose the server and port:
    // they are stored with it.
    return {m_useProxy->isChecked(), m_server->text(), m_port->text()};
}

void ProxyDialog::enableServerFields()
{
    const bool on = m_useProxy->isChecked();
    m_server->setEnabled(on);
    m_port->setEnabled(on);
}

void ProxyDialog::closeIfComplete()
{
    if (!proxyEntryComplete(controlValues())) {
        QMessageBox box(QMessageBox::Critical, programWide.productTitle, QStringLiteral("You have missed a setting"),
                        QMessageBox::Ok, this);
        box.exec();
        // The dialog stays open with the entry as typed, and nothing has been stored.
        return;
    }
    // Leads to closeEvent, which does the storing; a storeProxy call here would save everything
    // twice.
    close();
}

void ProxyDialog::storeProxy()
{
    QUORVEL_LOG_SCOPE(lcNet);
    const ProxyValues values = controlValues();
    saveStoredProxy(values);
    setCurrentProxy(values);
}

bool ProxyDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_port && event->type() == QEvent::KeyPress) {
        // The event type tested above is what makes this cast valid.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (typesText(*key) && !std::all_of(key->text().cbegin(), key->text().cend(), portKeyAccepted))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ProxyDialog::closeEvent(QCloseEvent* event)
{
    // The close box skips the completeness check and stores what is there.
    storeProxy();
    // Accepted here and not passed on to QDialog, whose closeEvent calls reject, which in this
    // class calls close again.
    event->accept();
}

void ProxyDialog::reject()
{
    // Escape arrives here. Going through close brings it to closeEvent, so Escape stores the
    // values like any other way of closing.
    close();
}

} // namespace quorvel

/*
 * Asks for a name in a small modal dialog and hands back what was typed. The constructor builds
 * the controls once, and each askName call empties the field and runs the dialog again, so one
 * instance can serve many times. OK and Enter in the field both end in accept(), Enter by way of
 * the event filter installed on the field.
 */
#include "alerts/NewAlertDialog.h"

#include "ui/EditionSkin.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvel {

NewAlertDialog::NewAlertDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(QStringLiteral("New alert name"));
    setModal(true);

    auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edNewAlertName"));
    m_name->installEventFilter(this);
    nameLabel->setBuddy(m_name);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("agbOK"));
    // Without this a push button in a dialog reacts to Enter by itself; here the event filter
    // handles that key for the field.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    setFixedSize(280, 110);

    // Once the controls exist and before the dialog is first shown.
    skinNewAlertDialog(this);
}

QString NewAlertDialog::askName()
{
    m_name->clear();
    m_name->setFocus();
    // OK on an empty field also gives an empty text, so a caller cannot tell it from a cancel.
    return exec() == QDialog::Accepted ? m_name->text() : QString();
}

bool NewAlertDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // The key stops here, so neither the field nor the dialog handles the same Enter
            // again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewAlertDialog::showEvent(QShowEvent* event)
{
    // Centres on the primary screen at each show, wherever the parent window is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace quorvel

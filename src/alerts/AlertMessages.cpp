/*
 * Builds the modal message boxes for alerts, each run to its end before the function returns.
 */
#include "alerts/AlertMessages.h"

#include "base/ProgramWide.h"

#include <QPushButton>

namespace quorvel {

void showAlertMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, programWide.productTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QMessageBox::StandardButton askAlertQuestion(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, programWide.productTitle, question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Anything but Yes counts as No, so callers have just two answers to handle.
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

bool warnWithDiscard(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, programWide.productTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* discard = box.addButton(QStringLiteral("Discard changes"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // The added button has no standard button value to compare with, so it is recognised by its
    // pointer; this has to happen while the box, which owns it, still exists.
    return box.clickedButton() == discard;
}

} // namespace quorvel

#include "alerts/AlertMessages.h"

#include "base/ProgramWide.h"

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
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}

} // namespace quorvel

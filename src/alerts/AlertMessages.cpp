#include "alerts/AlertMessages.h"

#include "base/ProgramWide.h"

namespace quorvel {

void ShowAlertMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, programWide.productTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace quorvel

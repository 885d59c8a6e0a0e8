#include "alerts/AlertMessages.h"

#include "base/Globals.h"

namespace quorvel {

void ShowAlertMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, gbAppTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace quorvel

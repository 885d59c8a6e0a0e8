#pragma once

#include <QMessageBox>

namespace quorvel {

// Shows a modal message with one OK button and the given icon, titled with
// the product title, and waits until it is closed.
void ShowAlertMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

} // namespace quorvel

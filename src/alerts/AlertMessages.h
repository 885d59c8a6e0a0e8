#pragma once

#include <QMessageBox>

namespace quorvel {

// Shows a modal message with one OK button and the given icon, titled with
// the product title, and waits until it is closed. The text is shown as
// plain text: it may carry names from the user or from a file.
void showAlertMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// Asks a question with the buttons Yes and No, No the default (also for
// Escape and the close box); returns the button chosen.
QMessageBox::StandardButton askAlertQuestion(QWidget* parent, const QString& question);

// Shows a warning with OK (the default, also for Escape) and "Discard
// changes"; true when the user chose to discard.
bool warnWithDiscard(QWidget* parent, const QString& text);

} // namespace quorvel

#pragma once

#include <QDialog>

class QLineEdit;

namespace quorvel {

// The "New alert name" dialog: the label "Name", one field and "OK".
// Enter in the field acts as "OK"; the close box cancels. Objects: the field
// edNewAlertName, the button agbOK.
class NewAlertDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewAlertDialog(QWidget* parent = nullptr);

    // Empties the field, shows the dialog modally and gives the typed name,
    // or an empty text when the dialog was cancelled.
    QString askName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_name = nullptr;
};

} // namespace quorvel

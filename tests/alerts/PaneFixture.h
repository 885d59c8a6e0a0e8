#pragma once

#include "TemplateDatabase.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel::test {

struct SeenMessage
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers modal windows as they open: every message box is recorded and
// closed with its OK button (a question with the answer set, else by its
// close box); the new-alert-name dialog gets the queued
// answers in order (a name is typed and Enter pressed; no name closes the
// dialog by its close box). Anything else is counted and closed.
class ModalWatcher : public QObject
{
    Q_OBJECT
public:
    ModalWatcher();

    void answerNameDialog(std::optional<QString> name) { m_names.push_back(std::move(name)); }
    void answerQuestions(QMessageBox::StandardButton answer) { m_questionAnswer = answer; }
    // Boxes that have a button with this caption get it clicked.
    void answerWithButton(const QString& caption) { m_buttonCaption = caption; }

    QList<SeenMessage> messages;
    int unexpectedWindows = 0;
    int unansweredNames() const { return static_cast<int>(m_names.size()); }

private:
    void poll();

    QTimer m_poll;
    std::deque<std::optional<QString>> m_names;
    QMessageBox::StandardButton m_questionAnswer = QMessageBox::NoButton;
    QString m_buttonCaption;
};

// The names of the list's rows, in list order.
QStringList rowNames(const QTreeWidget* list);
// The first row with this name, or null.
QTreeWidgetItem* rowNamed(const QTreeWidget* list, const QString& name);
// A left click on a row, as the user gives it (the list must be shown).
void clickRow(QTreeWidget* list, QTreeWidgetItem* row);
// Selects the field's text and types text over it, key by key.
void typeOver(QLineEdit* field, const QString& text);

} // namespace quorvel::test

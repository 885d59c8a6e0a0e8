/*
 * Answers modal windows from a timer and gives the list and text field helpers that the pane tests
 * share. A modal window's exec() holds up the test's own code, yet its event loop still fires the
 * timer, so poll() can answer from within; each poll deals with at most one window.
 */
#include "PaneFixture.h"

#include "alerts/NewAlertDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace quorvel::test {

ModalWatcher::ModalWatcher()
{
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &ModalWatcher::poll);
    m_poll.start();
}

void ModalWatcher::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.append({box->text(), box->icon(), box->standardButtons()});
        for (QAbstractButton* button : box->buttons()) {
            if (!m_buttonCaption.isEmpty() && button->text() == m_buttonCaption) {
                button->click();
                return;
            }
        }
        // With no answer set m_questionAnswer is NoButton, for which button() finds nothing, so
        // the OK button is tried next.
        if (QAbstractButton* answer = box->button(m_questionAnswer))
            answer->click();
        else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
        return;
    }
    auto* dialog = qobject_cast<NewAlertDialog*>(modal);
    if (!dialog || m_names.empty()) {
        ++unexpectedWindows;
        modal->close();
        return;
    }
    // Taken off the queue before the dialog is answered, so a poll that runs meanwhile can't use
    // the same name twice.
    const std::optional<QString> name = m_names.front();
    m_names.pop_front();
    if (!name) {
        dialog->close();
        return;
    }
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("edNewAlertName"));
    // Key by key with the character as the key's text, so names beyond
    // ASCII are typed too.
    for (const QChar character : *name)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
}

QStringList rowNames(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.append(list->topLevelItem(i)->text(0));
    return names;
}

QTreeWidgetItem* rowNamed(const QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    }
    return nullptr;
}

void clickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    // An item view gets its mouse events through the viewport, and visualItemRect() is in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
}

void typeOver(QLineEdit* field, const QString& text)
{
    field->selectAll();
    // keyClicks() with an empty text sends no key and would leave the selected text standing, so
    // Backspace removes it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

} // namespace quorvel::test

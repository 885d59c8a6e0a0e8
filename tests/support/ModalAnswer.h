/*
 * Polls for an active modal message box, copies its contents and clicks a button in it. The timer
 * fires within the box's own event loop, so the object must exist before the code that opens the
 * box blocks.
 */
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace quorvel::test {

// Answers the next modal message box with `button` and remembers what it
// showed.
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(QMessageBox::StandardButton button)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped first, so that a later box is left alone. The contents are copied before the
            // click, which closes the box; `button` must be one the box has.
            m_poll.stop();
            text = box->text();
            details = box->informativeText();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(button)->click();
            answered = true;
        });
        m_poll.start(10);
    }

    bool answered = false;
    QString text;
    QString details;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    QTimer m_poll;
};

} // namespace quorvel::test

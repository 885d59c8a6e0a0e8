#pragma once

#include <QWidget>

namespace quorvel {

// The desktop notice window (the main window's AdvAlertWindow1): fades in at
// the bottom right of the screen, shows a list of notices written in the
// small notice markup, and reports a click on a link.
class NoticeWindow : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeWindow(QWidget* parent = nullptr);

    // Adds a notice and shows the window.
    void AddNotice(const QString& markup);
    int noticeCount() const;

signals:
    // A link of a notice was clicked; target is the link's target text.
    void anchorClicked(const QString& target);
};

} // namespace quorvel

#pragma once

#include <QDialog>

class QTextBrowser;

namespace quorvel {

class RecentNotices;

// "Recent notices": the last notices, newest first, each with
// its time; their links open the alert as the notice window's do.
class RecentNoticesWindow : public QDialog
{
    Q_OBJECT
public:
    RecentNoticesWindow(const RecentNotices& notices, QWidget* parent = nullptr);

    QTextBrowser* view() const { return m_view; }

signals:
    // A link of a notice; target is the link's target text (an alert id).
    void anchorClicked(const QString& target);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refill();

    const RecentNotices& m_notices;
    QTextBrowser* m_view = nullptr;
};

} // namespace quorvel

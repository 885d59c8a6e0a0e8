#pragma once

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

// How long the notice window fades in and stays on screen.
struct NoticeTimings
{
    int fadeInMs = 400;
    int shownMs = 5000;
};

// Where a window of `size` sits in the bottom right corner of `available`.
QPoint noticeWindowPosition(const QRect& available, const QSize& size);

// The desktop notice window (the main window's AdvAlertWindow1): a frameless
// 200 x 110 window that fades in at the bottom right of the screen, shows a
// list of notices written in the notice markup (see NoticeWindowMarkup.h),
// and reports a click on a link. Each new notice is put on view at once
// (or waits behind the one on view); the window hides on its own after the
// shown time, once every notice has been on view, and they are then deleted. It is not kept above
// other windows and does not take the focus.
class NoticeWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 110;
    static constexpr double kOpacity = 210.0 / 255.0;
    // While notices keep coming the window never hides, so the list would
    // grow without end: past this many, the oldest ones already on view go.
    static constexpr int kMaxNotices = 100;

    // Where a new notice goes: on view at once, or, while another is on
    // view, behind it, to come on view when that one's time is up.
    enum class Placement { OnView, Behind };

    explicit NoticeWindow(QWidget* parent = nullptr);

    // Adds a notice, puts it on view (or behind the one on view) and shows
    // the window. `extra`, when given, is shown under the notice's text while
    // it is on view (the window grows by its height) and deleted with the
    // notice; the window takes it.
    void addNotice(const QString& markup, QWidget* extra = nullptr, Placement placement = Placement::OnView);
    int noticeCount() const;
    // "%d of %d": the number of the notice on view and the number of notices.
    QString positionText() const;

    void setTimings(const NoticeTimings& timings);

public slots:
    void showPrevious();
    void showNext();
    // Deletes the notice on view; hides the window when none is left.
    void deleteCurrent();

signals:
    // A link of a notice was clicked; target is the link's target text.
    void anchorClicked(const QString& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildControls();
    void appear();
    // The shown time is up: the next notice not yet on view, else hide.
    void timeUp();
    void showCurrent();
    void dropOldestShown();
    void removeNotice(int index);
    void fitToCurrent();
    QToolButton* makeButton(const char* name, const QIcon& icon, const QString& tip);

    struct Notice
    {
        QString richText;
        QWidget* extra = nullptr; // a child of the window, or none
        bool shown = false; // has been on view
    };
    QList<Notice> m_notices; // oldest first
    QHash<QString, bool> m_faceAvailable; // installed font faces, by name
    int m_current = -1;
    NoticeTimings m_timings;
    QTimer m_hideTimer;
    QPropertyAnimation* m_fade = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_text = nullptr;
    QVBoxLayout* m_extraBox = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
};

} // namespace quorvel

/*
 * Drives a real notice window through its public calls and through clicks on its child widgets,
 * and reads back what the user would see. The children are found by object name, so those names
 * are part of what the tests rely on. Time is the other input: tests about expiry give a notice a
 * short stay, while tests about paging, links or deletion give it a minute so that no timer cuts
 * in. State that changes at once is checked directly; fading and hiding are polled.
 */
#include "TempHome.h"
#include "notices/NoticeWindow.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace quorvel;

namespace {

// Quick enough that a test never waits for the real five seconds.
const NoticeTimings kQuick{20, 150};

// The first arg() fills %1 and the second the lowest marker left, %2. A name that itself held a
// marker such as %1 would take the id, so callers pass plain names. The id becomes the link
// target: 17 gives "17".
QString newItemsNotice(int alertId, const QString& name)
{
    return QStringLiteral("<FONT color=\"clRed\" size=\"3\" face=\"Impact\">Quorvel</FONT><B>"
                          "<FONT color=\"clRed\" size=\"3\" face=\"ARIAL\"><I>Alert</I></FONT></B>"
                          "<br><b><FONT color=\"clBlack\">New Items: %1</font></b><br>2 new "
                          "auction(s) found.<br><ahref=\"%2\">Click here to view the results</a>")
        .arg(name)
        .arg(alertId);
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Moves the pointer over the label until it is over a link; returns where.
std::optional<QPoint> findLink(QLabel* label)
{
    // linkHovered carries the target when the pointer enters a link and an empty string when it
    // leaves, so a last entry with text means the pointer is over a link now. sendEvent delivers
    // at once, which lets the spy be read straight after each move. The steps of 2 and 3 pixels
    // are smaller than a line of text, so a link is not stepped over. The point is in the label's
    // own coordinates, as mouseClick expects.
    QSignalSpy hovered(label, &QLabel::linkHovered);
    for (int y = 1; y < label->height(); y += 2) {
        for (int x = 1; x < label->width(); x += 3) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), label->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(label, &move);
            if (!hovered.isEmpty() && !hovered.last().at(0).toString().isEmpty())
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

} // namespace

// Each test makes its own window, so no notice, position or running timer carries over to the
// next.
class TestNoticeWindow : public QObject
{
    Q_OBJECT
private slots:
    void placementAndLook();
    void positionTextAndPaging();
    void linkClickReportsTarget();
    void hidesAfterShownTimeAndDeletesNotices();
    void closeAndDelete();
    void listKeepsTheNewestHundred();
    void followUpWaitsBehindTheNoticeOnView();
};

void TestNoticeWindow::placementAndLook()
{
    NoticeWindow window;
    window.setTimings(kQuick);
    QCOMPARE(window.objectName(), QStringLiteral("AdvAlertWindow1"));
    window.addNotice(newItemsNotice(3, QStringLiteral("Lego")));

    // Checked without waiting: addNotice itself must show, size and place the window, and only the
    // opacity follows over time.
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), QSize(200, 110));
    const QRect available = window.screen()->availableGeometry();
    // The available area leaves out panels and task bars. Both corners are the last pixel inside
    // their rectangle, so equality means the window touches the corner exactly.
    QCOMPARE(window.frameGeometry().bottomRight(), available.bottomRight());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Fades in to 210 of 255.
    QTRY_VERIFY(qAbs(window.windowOpacity() - 210.0 / 255.0) < 0.01);

    QCOMPARE(window.findChild<QToolButton*>(QStringLiteral("btnDelete"))->toolTip(), QStringLiteral("Delete"));
    QCOMPARE(window.findChild<QToolButton*>(QStringLiteral("btnClose"))->toolTip(), QStringLiteral("Close"));
}

void TestNoticeWindow::positionTextAndPaging()
{
    NoticeWindow window;
    // A minute's stay keeps the timer from changing the position between the steps.
    window.setTimings({20, 60000});
    auto* text = window.findChild<QLabel*>(QStringLiteral("lbNotice"));
    window.addNotice(QStringLiteral("<b>first</b>"));
    QCOMPARE(window.positionText(), QStringLiteral("1 of 1"));
    window.addNotice(QStringLiteral("<b>second</b>"));
    QCOMPARE(window.noticeCount(), 2);
    // A notice added in the default way is brought on view, so the position moves from 1 to 2
    // without paging.
    QCOMPARE(window.positionText(), QStringLiteral("2 of 2"));
    // The label is compared as well, since positionText() alone would not show that the widget was
    // updated.
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbPosition"))->text(), QStringLiteral("2 of 2"));
    QVERIFY(text->text().contains(QLatin1String("second")));

    click(window.findChild<QToolButton*>(QStringLiteral("btnPrevious")));
    QCOMPARE(window.positionText(), QStringLiteral("1 of 2"));
    QVERIFY(text->text().contains(QLatin1String("first")));
    window.showPrevious(); // already at the first
    QCOMPARE(window.positionText(), QStringLiteral("1 of 2"));
    click(window.findChild<QToolButton*>(QStringLiteral("btnNext")));
    QCOMPARE(window.positionText(), QStringLiteral("2 of 2"));
}

void TestNoticeWindow::linkClickReportsTarget()
{
    NoticeWindow window;
    window.setTimings({20, 60000});
    window.addNotice(newItemsNotice(17, QStringLiteral("Lego")));
    // The label has its final size only once the window is laid out and on screen, and findLink
    // scans by that size.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* text = window.findChild<QLabel*>(QStringLiteral("lbNotice"));
    QSignalSpy clicked(&window, &NoticeWindow::anchorClicked);

    const auto link = findLink(text);
    // Leaves the test when no link was found, before the empty optional would be dereferenced
    // below.
    QVERIFY2(link, "the notice shows a link");
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, *link);
    QCOMPARE(clicked.size(), 1);
    // The signal hands over the link target as text, here the alert id; turning it into a number
    // is left to the receiver.
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("17"));
}

void TestNoticeWindow::hidesAfterShownTimeAndDeletesNotices()
{
    NoticeWindow window;
    window.setTimings(kQuick);
    window.addNotice(QStringLiteral("one"));
    // The second notice is on view and nothing follows it, so when its time is up the window goes
    // and both notices are dropped, the first one too.
    window.addNotice(QStringLiteral("two"));
    QVERIFY(window.isVisible());

    // The 3000 ms are only an upper limit; the wait ends as soon as the window is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 3000);
    QCOMPARE(window.noticeCount(), 0);
    QCOMPARE(window.positionText(), QStringLiteral("0 of 0"));

    // A later notice brings the window back.
    window.addNotice(QStringLiteral("three"));
    QVERIFY(window.isVisible());
    QCOMPARE(window.positionText(), QStringLiteral("1 of 1"));
}

void TestNoticeWindow::closeAndDelete()
{
    NoticeWindow window;
    window.setTimings({20, 60000});
    window.addNotice(QStringLiteral("one"));
    window.addNotice(QStringLiteral("two"));
    // Puts "one" on view, so that Delete removes the first of two and "two" has to move up to 1 of
    // 1.
    window.showPrevious();

    click(window.findChild<QToolButton*>(QStringLiteral("btnDelete")));
    QCOMPARE(window.noticeCount(), 1);
    QCOMPARE(window.positionText(), QStringLiteral("1 of 1"));
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("lbNotice"))->text().contains(QLatin1String("two")));
    QVERIFY(window.isVisible());

    // Deleting the last notice hides the window at once, without waiting for its time.
    click(window.findChild<QToolButton*>(QStringLiteral("btnDelete")));
    QCOMPARE(window.noticeCount(), 0);
    QVERIFY(!window.isVisible());

    window.addNotice(QStringLiteral("three"));
    click(window.findChild<QToolButton*>(QStringLiteral("btnClose")));
    QVERIFY(!window.isVisible());
    // Close empties the list as well as hiding the window, so a later notice would start again at
    // 1 of 1.
    QCOMPARE(window.noticeCount(), 0);
}

void TestNoticeWindow::listKeepsTheNewestHundred()
{
    NoticeWindow window;
    window.setTimings({20, 60000});
    auto* text = window.findChild<QLabel*>(QStringLiteral("lbNotice"));
    auto* position = window.findChild<QLabel*>(QStringLiteral("lbPosition"));
    // With room for 100, the first 150 are dropped and 151 to 250 remain. The full stop after the
    // number keeps a search for one number from matching a longer one that starts with the same
    // digits.
    for (int i = 1; i <= 250; ++i)
        window.addNotice(QStringLiteral("notice number %1.").arg(i));

    QCOMPARE(window.noticeCount(), NoticeWindow::kMaxNotices);
    QCOMPARE(position->text(), QStringLiteral("100 of 100"));
    QVERIFY(text->text().contains(QLatin1String("notice number 250.")));
    // Paging back reaches the oldest kept notice, number 151.
    for (int i = 0; i < 120; ++i)
        window.showPrevious();
    // From 100 down to 1 takes 99 steps; the other 21 must leave the position at the first.
    QCOMPARE(position->text(), QStringLiteral("1 of 100"));
    QVERIFY(text->text().contains(QLatin1String("notice number 151.")));

    // Another notice drops the oldest; the count and the position stay right.
    window.addNotice(QStringLiteral("notice number 251."));
    // The view stood on number 151, the very notice that is dropped here. The list is now 152 to
    // 251 and the view jumps to its end.
    QCOMPARE(window.noticeCount(), NoticeWindow::kMaxNotices);
    QCOMPARE(position->text(), QStringLiteral("100 of 100"));
    window.showPrevious();
    // Position 99 in a list starting at 152 is number 250.
    QCOMPARE(position->text(), QStringLiteral("99 of 100"));
    QVERIFY(text->text().contains(QLatin1String("notice number 250.")));
}

void TestNoticeWindow::followUpWaitsBehindTheNoticeOnView()
{
    NoticeWindow window;
    // The stay of 300 ms must outlast the checks up to the Next button, yet be short enough to
    // wait for twice.
    window.setTimings({20, 300});
    auto* text = window.findChild<QLabel*>(QStringLiteral("lbNotice"));
    // Made without a parent and not deleted here, because the window takes the widget over with
    // the notice.
    auto* rows = new QLabel(QStringLiteral("rows of items"));
    window.addNotice(QStringLiteral("four new"), rows);
    // Behind adds to the list without moving the view: the position reads 1 of 2, where the
    // default placement would give 2 of 2.
    window.addNotice(QStringLiteral("more than 100 results"), nullptr, NoticeWindow::Placement::Behind);
    // The rich notice stays on view, its rows too; the warning is next.
    QCOMPARE(window.positionText(), QStringLiteral("1 of 2"));
    QVERIFY(text->text().contains(QLatin1String("four new")));
    QVERIFY(rows->isVisible());
    QVERIFY(window.findChild<QToolButton*>(QStringLiteral("btnNext"))->isEnabled());
    // Its time up, the warning comes on view; then the window goes.
    QTRY_COMPARE_WITH_TIMEOUT(window.positionText(), QStringLiteral("2 of 2"), 3000);
    QVERIFY(text->text().contains(QLatin1String("more than 100 results")));
    QVERIFY(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 3000);

    // With nothing on view, a notice behind is simply shown.
    window.addNotice(QStringLiteral("alone"), nullptr, NoticeWindow::Placement::Behind);
    // The list was emptied when the window went, so this notice is 1 of 1 and not the third.
    QVERIFY(window.isVisible());
    QCOMPARE(window.positionText(), QStringLiteral("1 of 1"));
}

QUORVEL_TEST_GUI_MAIN(TestNoticeWindow)
#include "tst_notice_window.moc"

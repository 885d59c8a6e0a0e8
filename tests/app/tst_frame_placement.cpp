/*
 * Checks that a frame is centred in the free area of a screen, and put at the area's top or left
 * edge where it is too large to fit. Each row gives a frame size, a free area and the corner
 * expected from frameTopLeft.
 */
#include "TempHome.h"
#include "app/FramePlacement.h"

#include <QtTest>

using namespace quorvel;

class TestFramePlacement : public QObject
{
    Q_OBJECT
private slots:
    void frameStartsInTheFreeArea_data();
    void frameStartsInTheFreeArea();
};

void TestFramePlacement::frameStartsInTheFreeArea_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("topLeft");

    QTest::newRow("room to spare: centred") << QSize(802, 625) << QRect(0, 0, 1280, 1024) << QPoint(239, 199);
    // Down, 24 + (744 - 740) / 2 = 26; across, 97.5 is cut to 97.
    QTest::newRow("panel at the top, frame just fits: title bar below the panel")
        << QSize(829, 740) << QRect(0, 24, 1024, 744) << QPoint(97, 26);
    // Centring would put the title bar above 24, under the panel.
    QTest::newRow("frame higher than the free area: title bar at its top")
        << QSize(829, 777) << QRect(0, 24, 1024, 744) << QPoint(97, 24);
    QTest::newRow("frame wider than the free area: left edge at its left")
        << QSize(1200, 625) << QRect(0, 0, 1024, 768) << QPoint(0, 71);
    // The area's own offset counts: 1328 + (1872 - 800) / 2 = 1864.
    QTest::newRow("free area away from the origin (panel at the left, second screen)")
        << QSize(800, 600) << QRect(1328, 0, 1872, 1080) << QPoint(1864, 240);
}

void TestFramePlacement::frameStartsInTheFreeArea()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, topLeft);
    const QPoint placed = frameTopLeft(frame, available);
    QCOMPARE(placed, topLeft);
    // The title bar's corner is always on the free area.
    QVERIFY(available.contains(placed));
}

QUORVEL_TEST_MAIN(TestFramePlacement)
#include "tst_frame_placement.moc"

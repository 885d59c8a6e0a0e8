/*
 * Paints the step marks in code and picks the progress colour. Each mark is a small function
 * handed to drawMark, which prepares a transparent pixmap and a smoothing painter for it.
 */
#include "categories/StepMarks.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace quorvel {

namespace {
constexpr int kMarkSize = 16;

QPixmap drawMark(const std::function<void(QPainter&)>& draw)
{
    QPixmap mark(kMarkSize, kMarkSize);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return mark;
}

QPixmap tick()
{
    return drawMark([](QPainter& p) {
        p.setPen(QPen(QColor(0x1E, 0x9E, 0x2F), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    });
}

QPixmap cross()
{
    return drawMark([](QPainter& p) {
        p.setPen(QPen(QColor(0xD0, 0x1F, 0x1F), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QPixmap arrows()
{
    return drawMark([](QPainter& p) {
        const QColor blue(0x1F, 0x5F, 0xC8);
        p.setPen(QPen(blue, 1.8, Qt::SolidLine, Qt::FlatCap));
        const QRectF ring(3, 3, 10, 10);
        // Qt counts arc angles in sixteenths of a degree. The arcs run from 20 to 160 and from 200
        // to 340 degrees, leaving gaps at the left and right for the arrow heads.
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        // Arrow heads at the ends of the two arcs, pointing along them.
        p.drawPolygon(QPolygonF({QPointF(1.5, 6), QPointF(6, 6), QPointF(3.5, 9.5)}));
        p.drawPolygon(QPolygonF({QPointF(14.5, 10), QPointF(10, 10), QPointF(12.5, 6.5)}));
    });
}
} // namespace

QPixmap stepMark(StepState state)
{
    switch (state) {
    case StepState::Working:
        return arrows();
    case StepState::Failed:
        return cross();
    case StepState::Done:
    case StepState::Completed:
        break;
    }
    return tick();
}

QColor segmentColour(int position, int maximum)
{
    // Multiplying in 64 bits avoids rounding and overflow. With a maximum of 200, red starts at
    // 180 and yellow at 140; red is tested first because it also meets the lower limit. A maximum
    // of 0 gives green.
    if (maximum > 0 && qint64(position) * 10 >= qint64(maximum) * 9)
        return QColor(0xD8, 0x2C, 0x20);
    if (maximum > 0 && qint64(position) * 10 >= qint64(maximum) * 7)
        return QColor(0xE8, 0xB0, 0x10);
    return QColor(0x2E, 0xA0, 0x3C);
}

} // namespace quorvel

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quorvel {

// Where a window's frame (title bar and borders included, not only its
// client area) goes: centred in the screen's free area, and never beyond its
// top or left edge, so the title bar stays on screen also below a panel. A
// frame larger than the free area starts at the area's top-left corner.
QPoint frameTopLeft(const QSize& frameSize, const QRect& available);

} // namespace quorvel

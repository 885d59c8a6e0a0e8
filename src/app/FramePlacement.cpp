/*
 * Halves the spare space on both axes to centre a frame, then holds it to the area's left and top
 * edges.
 */
#include "app/FramePlacement.h"

#include <QtGlobal>

namespace quorvel {

QPoint frameTopLeft(const QSize& frameSize, const QRect& available)
{
    // A frame 1000 wide in an area 800 wide from 0 centres at -100, which becomes 0 below.
    const QPoint centred(available.left() + (available.width() - frameSize.width()) / 2,
                         available.top() + (available.height() - frameSize.height()) / 2);
    return {qMax(available.left(), centred.x()), qMax(available.top(), centred.y())};
}

} // namespace quorvel

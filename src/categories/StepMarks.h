#pragma once

#include "categories/ImportSteps.h"

#include <QColor>
#include <QPixmap>

namespace quorvel {

// The state marks of the step list, 16 x 16: done a green tick, failed a red
// cross, working circular arrows.
QPixmap stepMark(StepState state);

// The progress bar's colour at this position: it changes at 70 % and at
// 90 % of the range.
QColor segmentColour(int position, int maximum);

} // namespace quorvel

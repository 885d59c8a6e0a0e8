#pragma once

#include <QSize>

class QWidget;

namespace quorvel {

// Fixes a dialog's size at its design size, or larger wherever its contents
// need more room in the font in use (a longer line, a wrapped label's extra
// line), so no text of it is clipped. Call once its texts are set.
void fixSizeAtLeast(QWidget* window, QSize designSize);

} // namespace quorvel

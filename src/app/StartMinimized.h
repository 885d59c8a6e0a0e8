#pragma once

class QWidget;

namespace quorvel {

// Keeps a window that was just shown minimised minimised once more when the
// window system gets it anew: the first web view that shows in a window
// switches it to composed drawing, for which Qt creates the native window
// again, and the new one comes up un-minimised. Acts once, then lets go; a
// restore by the user creates no window and is left alone.
void keepMinimizedThroughRecreation(QWidget* window);

} // namespace quorvel

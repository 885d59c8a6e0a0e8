#pragma once

class QMainWindow;
class QDialog;

namespace quorvel {

// The partner edition's look: one routine per window, run once while the
// window is created. Controls are found by their object names.
void SkinMainWindow(QMainWindow* window);

} // namespace quorvel

#pragma once

#include <QIcon>

namespace quorvel {

// The program's icon for its windows and the tray, drawn at start in the
// usual sizes: a magnifying glass on a blue tile with a small alert dot.
QIcon AppIcon();

} // namespace quorvel

#pragma once

#include <QIcon>

namespace quorvel {

// The program's icon for its windows and the tray: the bell picture the
// program carries, in the usual sizes.
QIcon appIcon();

} // namespace quorvel

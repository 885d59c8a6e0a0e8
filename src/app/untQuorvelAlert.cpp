/*
 * Leaves the main window unchanged, as its one routine is empty.
 */
#include "app/untQuorvelAlert.h"

namespace quorvel {

void SkinMainWindow(QMainWindow*) {}

} // namespace quorvel

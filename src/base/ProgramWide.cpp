#include "base/ProgramWide.h"

namespace quorvel {

ProgramWideValues programWide;

} // namespace quorvel

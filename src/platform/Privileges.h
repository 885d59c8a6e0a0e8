#pragma once

namespace quorvel {

// Whether the program runs with the system administrator's rights (root on
// Linux). The embedded browser's sandbox cannot start then.
bool runningAsSuperUser();

} // namespace quorvel

#pragma once

namespace quorvel {

// Lets the calling thread yield the processor to the window's thread: many
// background jobs at once must not keep the window from answering. They
// still get every cycle the window leaves.
void lowerCurrentThreadPriority();

} // namespace quorvel

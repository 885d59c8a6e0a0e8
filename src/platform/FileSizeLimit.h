#pragma once

#include <QtGlobal>
#include <optional>

namespace quorvel {

// The largest file this process may write (a shell's "ulimit -f"); none when
// it has no such limit.
std::optional<qint64> fileSizeLimit();

// A write past that limit fails (as on a full disk) instead of ending the
// program without a word, as the system does by default. Programs started
// from here get the system's default again.
void failWritesPastTheFileSizeLimit();

} // namespace quorvel

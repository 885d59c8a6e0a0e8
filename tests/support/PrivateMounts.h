#pragma once

#include <QString>

namespace quorvel::test {

// Gives this process mounts of its own (a mount namespace, inside a user
// namespace of its own unless it runs as root), so a test can mount a small
// or a read-only file system as a user's full or read-only disk. The
// process keeps to the rights of files, as a user's does, even as root. Call it
// first thing in main, while the process has one thread. False where the
// system allows neither; nothing is changed then.
bool enterPrivateMounts();

// An empty file system of `bytes` in memory (tmpfs) at the folder, which
// must exist; then made read-only, and gone again.
bool mountScratchDisk(const QString& folder, qint64 bytes);
bool makeReadOnly(const QString& folder);
bool unmountScratchDisk(const QString& folder);

} // namespace quorvel::test

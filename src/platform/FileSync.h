#pragma once

#include <QString>

namespace quorvel {

// Durable file operations: what a program needs so that a crash or a power
// loss at any moment leaves a file either as it was or as it was meant to be.

// Flushes the file's contents to the disk. Returns false with *error set when
// the file cannot be opened or flushed.
bool syncFile(const QString& path, QString* error = nullptr);

// Flushes the folder's entries (names created, renamed or removed in it) to
// the disk. Folders need no flush on Windows; there it always succeeds.
bool syncFolder(const QString& folder, QString* error = nullptr);

// Gives `source` the name `target` in one step, replacing a `target` that
// exists: afterwards the name `target` stands for the old file or the new one,
// never for neither. Both must be in the same folder. The rename is flushed to
// the disk before it returns.
bool replaceFile(const QString& source, const QString& target, QString* error = nullptr);

// Writes the whole file at once: a file of that name is replaced only when
// every byte was written. Returns false with *error set otherwise (a folder
// that cannot be written, a full disk).
bool writeWholeFile(const QString& path, const QByteArray& contents, QString* error = nullptr);

} // namespace quorvel

#pragma once

#include "TemplateDatabase.h"

#include <QString>

namespace quorvel::test {

// The number of rows of `table` in the database file at `path`, read on a
// connection of its own; -1 when the file cannot be read as a database.
int countRows(const QString& path, const QString& table);

// The result of "PRAGMA integrity_check" on the file at `path`.
QString integrityOf(const QString& path);

// The first page of `table` in the file at `path` (pages count from 1); 0
// when it cannot be read.
int rootPageOf(const QString& path, const QString& table);

} // namespace quorvel::test

#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The statements that make an empty table of the same form as one of the
// database under another name, from the texts SQLite keeps of it (its
// CREATE TABLE and CREATE INDEX statements, as sqlite_master holds them).
// SQLite's index names are database-wide, so the twin's indexes are named
// apart from the table's own: see alternateIndexName. Empty when a text is
// not a statement of that form.
QStringList twinTableStatements(const QString& tableSql, const QStringList& indexSqls, const QString& twinName);

// An index name that is not `name`, and whose alternate is `name` again:
// "_2" added, or taken off a name that ends in it. Two tables that change
// places over and over need no more than two names an index.
QString alternateIndexName(const QString& name);

} // namespace quorvel

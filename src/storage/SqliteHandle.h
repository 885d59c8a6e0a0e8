#pragma once

class QSqlDatabase;
struct sqlite3;

namespace quorvel {

// The calling thread's connection as the SQLite library's own handle, for
// bulk writes that bind UTF-8 straight from their buffer (the category
// import); null when the database is not open. Statements run on it belong
// inside an SqlTransaction.
sqlite3* threadSqliteHandle();

// The SQLite library's own handle of an open Qt connection; null when it is
// not open or not SQLite.
sqlite3* sqliteHandleOf(const QSqlDatabase& db);

} // namespace quorvel

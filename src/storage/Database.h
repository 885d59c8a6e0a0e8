#pragma once

#include <QString>

class QSqlDatabase;
class QSqlQuery;

namespace quorvel {

// The write-ahead log is cut back to this size each time it starts over.
inline constexpr qint64 kWalSizeLimitBytes = 4LL * 1024 * 1024;

// The one database file. Every thread that runs statements gets a connection
// of its own to it, opened on first use and closed when the thread ends.
namespace database {

// Sets the database file and opens the calling thread's connection (WAL
// journal, synchronous=NORMAL, a busy timeout). Returns false with a message
// when it cannot be opened or the file is not a database; the database then
// stays closed and every statement fails as without a connection.
bool open(const QString& path, QString* error = nullptr);
// Forgets the file; connections of all threads reopen on their next use.
void close();
QString path();
bool isOpen();

// The calling thread's connection, opened on first use and reopened after
// the file changed. Not open, with the reason in `error`, when the database
// is not open or this thread cannot open it.
QSqlDatabase threadConnection(QString* error = nullptr);

// The statement prepared once on the calling thread's connection and reused:
// preparing costs more than running most of the program's statements. Null,
// with the reason in `error`, when there is no connection or the statement
// does not prepare. Valid until the thread's next call.
QSqlQuery* preparedStatement(const QString& statement, QString* error);

} // namespace database

} // namespace quorvel

/*
 * Unwraps the raw SQLite pointer from a Qt connection.
 */
#include "storage/SqliteHandle.h"

#include "storage/Database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace quorvel {

sqlite3* threadSqliteHandle()
{
    return sqliteHandleOf(database::threadConnection());
}

sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // data() points at the stored pointer, not at the database, and the cast checks nothing, so
    // the type name must match first.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace quorvel

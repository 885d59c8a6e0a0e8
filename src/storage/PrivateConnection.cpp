/*
 * Registers an SQLite connection under a unique name and looks it up by that name on each use
 * instead of keeping a handle.
 */
#include "storage/PrivateConnection.h"

#include <QSqlError>
#include <QUuid>

namespace quorvel {

PrivateConnection::PrivateConnection(const QString& path, bool readOnly)
    : m_name(QStringLiteral("quorvel-private-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    connection.setDatabaseName(path);
    connection.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=0;QSQLITE_OPEN_READONLY")
                                          : QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!connection.open())
        m_error = connection.lastError().text();
}

PrivateConnection::~PrivateConnection()
{
    {
        // The inner scope ends this handle before removeDatabase, which needs no copy left in use;
        // false keeps the lookup from opening the connection.
        QSqlDatabase connection = QSqlDatabase::database(m_name, false);
        connection.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool PrivateConnection::isOpen() const
{
    return db().isOpen();
}

QSqlDatabase PrivateConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

int sqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The low byte is the primary code: 261 (0x105) gives 5, kSqliteBusy. Text that is no number
    // gives 0.
    return ok ? code & 0xff : 0;
}

} // namespace quorvel

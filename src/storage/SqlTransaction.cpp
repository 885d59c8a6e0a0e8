/*
 * Drives a write transaction with plain SQL statements. m_active ties the steps together: a
 * successful BEGIN sets it, commit clears it, and the destructor rolls back while it is set. Each
 * step looks up the connection by thread, so an object must stay on the thread that created it.
 */
#include "storage/SqlTransaction.h"

#include "base/Logging.h"
#include "storage/Database.h"
#include "storage/WaitingWriter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvel {

SqlTransaction::SqlTransaction()
{
    QSqlDatabase db = database::threadConnection();
    if (!db.isOpen())
        return;
    QSqlQuery begin(db);
    const WaitingWriter writer;
    m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        logError(lcStorage, QStringLiteral("BEGIN IMMEDIATE failed: ") + begin.lastError().text());
}

SqlTransaction::~SqlTransaction()
{
    if (!m_active)
        return;
    QSqlQuery rollback(database::threadConnection());
    rollback.exec(QStringLiteral("ROLLBACK"));
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery commitQuery(database::threadConnection());
    // Cleared before COMMIT runs: a failed COMMIT is rolled back below, and the destructor must
    // not do it again.
    m_active = false;
    if (!commitQuery.exec(QStringLiteral("COMMIT"))) {
        logError(lcStorage, QStringLiteral("COMMIT failed: ") + commitQuery.lastError().text());
        QSqlQuery(database::threadConnection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

} // namespace quorvel

/*
 * Looks into a database file from outside the program's own connection. Each question goes through
 * probe, which opens a uniquely named SQLite connection, takes the first value of the first row
 * and drops the connection again. The callers turn an invalid value into their own mark of
 * failure.
 */
#include "StorageFixture.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace quorvel::test {

namespace {

// Runs a one-value statement on a connection of its own; invalid on failure.
QVariant probe(const QString& path, const QString& statement)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QString name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(statement) && query.next())
                value = query.value(0);
        }
    }
    // The inner block has ended the query and the handle by now; Qt warns when a connection is
    // removed while still in use.
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace

int countRows(const QString& path, const QString& table)
{
    const QVariant count = probe(path, QStringLiteral("SELECT count(*) FROM ") + table);
    return count.isValid() ? count.toInt() : -1;
}

QString integrityOf(const QString& path)
{
    return probe(path, QStringLiteral("PRAGMA integrity_check")).toString();
}

int rootPageOf(const QString& path, const QString& table)
{
    return probe(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='table' AND name='%1'").arg(table))
        .toInt();
}

} // namespace quorvel::test

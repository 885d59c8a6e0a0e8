/*
 * Puts rows into the auctions table for tests, empties it again, and hands out times as text
 * through the program's own formatLocalTime().
 */
#include "ResultsFixture.h"

#include "checking/LocalTime.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvel::test {

bool ResultsDatabase::insert(const StoredResult& result)
{
    // Written with its own connection so a NULL can be stored where the
    // check leaves a field out.
    const QString name = QStringLiteral("fixture");
    // Kept outside the block because db and query must be destroyed before removeDatabase(); Qt
    // warns about a connection still in use and its queries stop working.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database::path());
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(
                QStringLiteral("INSERT INTO auctions (parent,ebayid,localST,localET,auctiontitle,itemurl,price,"
                               "buynow,sCurren,bidcount,status,pic,token) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,'TOKEN0000000')"));
            // The order must match the column list above: twelve values for twelve placeholders,
            // the token being a literal in the SQL. A field left as an invalid QVariant, such as
            // picture by default, is bound as a null string and stored as NULL.
            for (const QVariant& value :
                 {QVariant(result.alertId), result.itemId, result.localStartTime, result.localEndTime, result.title,
                  result.pageAddress, result.price, result.buyItNowPrice, result.currency, result.bidCount,
                  result.status, result.picture})
                query.addBindValue(value.isValid() ? value : QVariant(QMetaType::fromType<QString>()));
            ok = query.exec();
            if (!ok)
                qWarning("%s", qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void ResultsDatabase::clear()
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("DELETE FROM auctions"));
}

QString localTimeText(const QDateTime& moment)
{
    return formatLocalTime(moment);
}

} // namespace quorvel::test

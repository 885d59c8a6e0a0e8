/*
 * Runs SQL on the calling thread's prepared statements and copies the outcome into the caller's
 * SqlQuery. sqlSelect and sqlExec both empty that object first, then bind and execute through run.
 * A select drains its rows into one flat vector and finishes the statement before returning, so
 * the readers work on a copy and can take their time. A failure is logged and kept as text in the
 * object, which then has no rows.
 */
#include "storage/SqlQuery.h"

#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "storage/Database.h"
#include "storage/WaitingWriter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quorvel {

namespace {

void logFailure(const QString& statement, const SqlValues& values, const QString& error)
{
    logValue(lcStorage, QStringLiteral("SQL Query ERROR"), sqlDisplayText(statement, values));
    logError(lcStorage, QStringLiteral("SQL ERROR: ") + error);
}

// Binds and runs a statement, prepared once per connection, on this
// thread's connection. The query is positioned before its first row; the
// caller finishes it when done so it holds no read lock.
QSqlQuery* run(const QString& statement, const SqlValues& values, QString* error)
{
    QSqlQuery* query = database::preparedStatement(statement, error);
    if (!query)
        return nullptr;
    bindSqlValues(*query, values);
    if (!query->exec()) {
        *error = query->lastError().text();
        // The prepared statement is kept for later calls, so a failed run has to reset it as well.
        query->finish();
        return nullptr;
    }
    return query;
}

// The display text is built only when something logs it: it costs more
// than a prepared statement's run.
void logStatement(const QString& statement, const SqlValues& values)
{
    if (programWide.logStatements.load())
        logValue(lcStorage, QStringLiteral("SQL Query"), sqlDisplayText(statement, values));
}

} // namespace

qsizetype SqlQuery::columnIndex(const QString& column) const
{
    // Callers name columns as the table does; any letter case still matches.
    const qsizetype exact = m_columns.indexOf(column);
    if (exact >= 0)
        return exact;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant SqlQuery::value(const QString& column) const
{
    const qsizetype index = columnIndex(column);
    // Past the last row, or for a column the result does not have, the value is invalid and reads
    // just like NULL; a misspelt column name therefore raises no error.
    if (eof() || index < 0)
        return {};
    // With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7, the eighth value stored.
    return m_values[m_position * size_t(m_columns.size()) + size_t(index)];
}

QString SqlQuery::text(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

qint32 SqlQuery::integer(const QString& column) const
{
    return value(column).toInt();
}

bool SqlQuery::yesNo(const QString& column) const
{
    // The value passes through a number: 1 and -1 read as yes, while text that is no number
    // converts to 0 and reads as no.
    return value(column).toInt() != 0;
}

void SqlQuery::clear()
{
    m_columns.clear();
    m_values.clear();
    m_rowCount = 0;
    m_position = 0;
    m_error.clear();
}

void sqlSelect(SqlQuery& query, const QString& statement, const SqlValues& values)
{
    logStatement(statement, values);
    query.clear();
    QString error;
    QSqlQuery* sql = run(statement, values, &error);
    if (!sql) {
        logFailure(statement, values, error);
        // failed() only looks for a non-empty text, so a failure without a reason needs this
        // substitute to be noticed.
        query.m_error = error.isEmpty() ? QStringLiteral("The statement failed.") : error;
        return;
    }
    const QSqlRecord columns = sql->record();
    for (int i = 0; i < columns.count(); ++i)
        query.m_columns << columns.fieldName(i);
    const int width = columns.count();
    while (sql->next()) {
        for (int i = 0; i < width; ++i)
            query.m_values.push_back(sql->value(i));
        ++query.m_rowCount;
    }
    // next() returns false both at the end of the rows and on an error between two of them;
    // lastError tells which. Rows read before the error are dropped, so a caller never takes part
    // of a result for the whole. m_error is set after clear(), which would empty it.
    if (sql->lastError().isValid()) {
        query.clear();
        logFailure(statement, values, sql->lastError().text());
        query.m_error = sql->lastError().text();
    }
    sql->finish();
}

bool sqlExec(SqlQuery& query, const QString& statement, const SqlValues& values)
{
    logStatement(statement, values);
    query.clear();
    QString error;
    // Counted from before the lock is asked for until the function returns, which covers both the
    // wait and the statement itself.
    const WaitingWriter writer;
    if (QSqlQuery* sql = run(statement, values, &error)) {
        sql->finish();
        return true;
    }
    logFailure(statement, values, error);
    query.m_error = error.isEmpty() ? QStringLiteral("The statement failed.") : error;
    return false;
}

} // namespace quorvel

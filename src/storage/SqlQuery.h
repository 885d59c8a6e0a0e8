#pragma once

#include "storage/SqlValue.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace quorvel {

// The caller's query object. Holds the rows of the last sqlSelect, read by
// column name; NULL reads as empty text, 0 or no.
class SqlQuery
{
public:
    SqlQuery() = default;

    int rowCount() const { return static_cast<int>(m_rowCount); }
    bool eof() const { return m_position >= m_rowCount; }
    void next()
    {
        if (!eof())
            ++m_position;
    }

    QString text(const QString& column) const;
    qint32 integer(const QString& column) const;
    bool yesNo(const QString& column) const;

    // Whether the last statement failed, and the engine's reason. A failed
    // statement reads as one without rows; a caller for whom that differs
    // (the alert list) asks here.
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    void clear();

private:
    friend void sqlSelect(SqlQuery&, const QString&, const SqlValues&);
    friend bool sqlExec(SqlQuery&, const QString&, const SqlValues&);
    QVariant value(const QString& column) const;
    qsizetype columnIndex(const QString& column) const;

    // The rows' values one after another, m_columns.size() to a row: a
    // record per row would copy every column's name and type with it.
    QStringList m_columns;
    std::vector<QVariant> m_values;
    size_t m_rowCount = 0;
    size_t m_position = 0;
    QString m_error;
};

// Runs a statement that returns rows on the calling thread's connection; on
// failure logs it and leaves no rows.
void sqlSelect(SqlQuery& query, const QString& statement, const SqlValues& values = {});
// Runs a statement that changes data; on failure logs it and changes nothing.
// Returns whether it ran, for callers that must undo a batch when one fails.
bool sqlExec(SqlQuery& query, const QString& statement, const SqlValues& values = {});

} // namespace quorvel

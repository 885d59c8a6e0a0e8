#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <variant>
#include <vector>

namespace quorvel {

// A statement parameter: text, 32-bit integer or yes/no. A null QString binds
// as NULL, which is how an empty field of a new alert is stored.
using SqlValue = std::variant<QString, qint32, bool>;
using SqlValues = std::vector<SqlValue>;

// The statement with ":S<i>" replaced by value i as text, for the log. Runs
// from the highest index down so ":S1" never matches the start of ":S15".
QString sqlDisplayText(const QString& statement, const SqlValues& values);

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

} // namespace database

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

// Runs a statement that returns rows; on failure logs it and leaves no rows.
void sqlSelect(SqlQuery& query, const QString& statement, const SqlValues& values = {});
// Runs a statement that changes data; on failure logs it and changes nothing.
// Returns whether it ran, for callers that must undo a batch when one fails.
bool sqlExec(SqlQuery& query, const QString& statement, const SqlValues& values = {});

// A write transaction on the calling thread's connection, begun with
// BEGIN IMMEDIATE so it never fails half-way for a lock a busy wait would
// have avoided. Rolled back when destroyed uncommitted.
class SqlTransaction
{
public:
    SqlTransaction();
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool active() const { return m_active; }
    bool commit();

private:
    bool m_active = false;
};

// Turns at the write lock. SQLite's lock is not fair: a write that finds it
// taken polls for it, and a thread that writes one transaction after another
// can take it again before the poll comes. So every sqlExec, and every
// SqlTransaction while it begins, counts as a writer waiting in the program;
// a long run of write transactions (the category import) calls this between
// two of them, and goes on once no writer waits or after `limit`.
void yieldToWaitingWriters(std::chrono::milliseconds limit);
// How many writers of the program wait now, as the above counts them.
int waitingWriterCount();

} // namespace quorvel

#include "storage/Sql.h"

#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "storage/SqliteHandle.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>

namespace quorvel {

namespace {

constexpr int kBusyTimeoutMs = 15000;
// Prepared statements kept per connection; the program runs a few dozen
// distinct texts, so the limit only guards against statements built on the fly.
constexpr size_t kMaxPreparedStatements = 128;

// SQLite keeps memory statistics that nothing here reads, at the price of a
// lock around every allocation of every statement (this build of the library
// has no per-connection allocator, so a row written allocates several times).
// The setting must come before the library's first use, so it is made while
// the program loads; it changes nothing else.
[[maybe_unused]] const bool kMemoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

struct DatabaseState
{
    QMutex mutex;
    QString path;
    int generation = 0;
};

DatabaseState& state()
{
    static DatabaseState s;
    return s;
}

// The calling thread's connection; closed and removed when the thread ends.
class ThreadConnection
{
public:
    ~ThreadConnection() { drop(); }

    QSqlDatabase get(QString* error)
    {
        QString path;
        int generation = 0;
        {
            QMutexLocker lock(&state().mutex);
            path = state().path;
            generation = state().generation;
        }
        if (!m_name.isEmpty() && generation != m_generation)
            drop();
        if (path.isEmpty()) {
            if (error)
                *error = QStringLiteral("The database is not open.");
            return {};
        }
        if (m_name.isEmpty()) {
            m_name = QStringLiteral("quorvel-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_generation = generation;
            QString reason;
            if (!open(path, &reason)) {
                if (error)
                    *error = reason;
                logError(lcStorage, QStringLiteral("Cannot open database: ") + reason);
                drop();
                return {};
            }
        }
        return QSqlDatabase::database(m_name, false);
    }

    // The statement prepared once on this connection and reused: preparing
    // costs more than running most of the program's statements.
    QSqlQuery* prepared(const QSqlDatabase& db, const QString& statement, QString* error)
    {
        const auto found = m_statements.find(statement);
        if (found != m_statements.end())
            return &found->second;
        if (m_statements.size() >= kMaxPreparedStatements)
            m_statements.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(statement)) {
            *error = query.lastError().text();
            return nullptr;
        }
        return &m_statements.emplace(statement, std::move(query)).first->second;
    }

    // Opens the connection named m_name on `path` and sets it up.
    bool open(const QString& path, QString* error) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        // The first statement reads the file: a file that is not a database fails here.
        QSqlQuery pragma(db);
        // The log would otherwise keep the size of its largest transaction
        // for as long as the program runs.
        const QString walLimit = QStringLiteral("PRAGMA journal_size_limit=%1").arg(kWalSizeLimitBytes);
        for (const QString& statement :
             {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL"), walLimit}) {
            if (!pragma.exec(statement)) {
                *error = pragma.lastError().text();
                return false;
            }
        }
        return true;
    }

    void drop()
    {
        m_statements.clear();
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }

private:
    QString m_name;
    int m_generation = -1;
    std::unordered_map<QString, QSqlQuery> m_statements;
};

thread_local ThreadConnection t_connection;

QSqlDatabase threadConnection(QString* error = nullptr)
{
    return t_connection.get(error);
}

QString parameterName(size_t i)
{
    static const QStringList names = [] {
        QStringList list;
        for (int n = 0; n < 32; ++n)
            list << QStringLiteral(":S") + QString::number(n);
        return list;
    }();
    return i < size_t(names.size()) ? names.at(qsizetype(i)) : QStringLiteral(":S") + QString::number(i);
}

void bindValues(QSqlQuery& query, const SqlValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        std::visit([&](const auto& v) { query.bindValue(parameterName(i), QVariant::fromValue(v)); }, values[i]);
}

QString valueText(const SqlValue& value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else
                return QString::number(v);
        },
        value);
}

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
    const QSqlDatabase db = threadConnection(error);
    if (!db.isOpen())
        return nullptr;
    QSqlQuery* query = t_connection.prepared(db, statement, error);
    if (!query)
        return nullptr;
    bindValues(*query, values);
    if (!query->exec()) {
        *error = query->lastError().text();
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

// Indexes the template carries that databases made before it lack; they get
// them when first opened. A check looks up each item by alert and item id;
// the alert list is read in name order and an added alert found by name.
void ensureIndexes(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    for (const QString& statement :
         {QStringLiteral("CREATE INDEX IF NOT EXISTS auctions_parent_ebayid ON auctions (parent, ebayid)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS alerts_name ON alerts (name)")}) {
        if (!query.exec(statement))
            logError(lcStorage, QStringLiteral("Cannot add an index: ") + query.lastError().text());
    }
}

// The writers of the program that wait for the write lock or hold it for one
// statement.
class WaitingWriters
{
public:
    static WaitingWriters& instance()
    {
        static WaitingWriters writers;
        return writers;
    }

    void enter()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
    }
    void leave()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_count;
        }
        m_none.notify_all();
    }
    int count()
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }
    void waitForNone(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_none.wait_for(lock, limit, [this] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_none;
    int m_count = 0;
};

// Counts the calling thread as a waiting writer while it lives.
class WaitingWriter
{
public:
    WaitingWriter() { WaitingWriters::instance().enter(); }
    ~WaitingWriter() { WaitingWriters::instance().leave(); }
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;
};

} // namespace

void yieldToWaitingWriters(std::chrono::milliseconds limit)
{
    WaitingWriters::instance().waitForNone(limit);
}

int waitingWriterCount()
{
    return WaitingWriters::instance().count();
}

QString sqlDisplayText(const QString& statement, const SqlValues& values)
{
    QString text = statement;
    for (size_t i = values.size(); i-- > 0;)
        text.replace(QStringLiteral(":S") + QString::number(i), valueText(values[i]), Qt::CaseInsensitive);
    return text;
}

namespace database {

namespace {
void setPath(const QString& path)
{
    QMutexLocker lock(&state().mutex);
    state().path = path;
    ++state().generation;
}
} // namespace

bool open(const QString& path, QString* error)
{
    setPath(path);
    const QSqlDatabase db = threadConnection(error);
    if (db.isOpen()) {
        ensureIndexes(db);
        return true;
    }
    // Statements of any thread now fail as on a connection never opened.
    setPath(QString());
    return false;
}

void close()
{
    setPath(QString());
    t_connection.drop();
}

QString path()
{
    QMutexLocker lock(&state().mutex);
    return state().path;
}

bool isOpen()
{
    return !path().isEmpty();
}

} // namespace database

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
    if (eof() || index < 0)
        return {};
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
    const WaitingWriter writer;
    if (QSqlQuery* sql = run(statement, values, &error)) {
        sql->finish();
        return true;
    }
    logFailure(statement, values, error);
    query.m_error = error.isEmpty() ? QStringLiteral("The statement failed.") : error;
    return false;
}

sqlite3* threadSqliteHandle()
{
    return sqliteHandleOf(threadConnection());
}

sqlite3* sqliteHandleOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

SqlTransaction::SqlTransaction()
{
    QSqlDatabase db = threadConnection();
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
    QSqlQuery rollback(threadConnection());
    rollback.exec(QStringLiteral("ROLLBACK"));
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery commitQuery(threadConnection());
    m_active = false;
    if (!commitQuery.exec(QStringLiteral("COMMIT"))) {
        logError(lcStorage, QStringLiteral("COMMIT failed: ") + commitQuery.lastError().text());
        QSqlQuery(threadConnection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

} // namespace quorvel

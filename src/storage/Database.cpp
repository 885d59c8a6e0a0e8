#include "storage/Database.h"

#include "base/Logging.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <sqlite3.h>
#include <unordered_map>

namespace quorvel::database {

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

// The file every thread connects to; each change of it counts a generation,
// so a thread's connection to the one before is dropped on its next use.
struct DatabaseFile
{
    QMutex mutex;
    QString path;
    int generation = 0;
};

DatabaseFile& file()
{
    static DatabaseFile f;
    return f;
}

void setPath(const QString& path)
{
    QMutexLocker lock(&file().mutex);
    file().path = path;
    ++file().generation;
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
            QMutexLocker lock(&file().mutex);
            path = file().path;
            generation = file().generation;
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

    QString m_name;
    int m_generation = -1;
    std::unordered_map<QString, QSqlQuery> m_statements;
};

thread_local ThreadConnection t_connection;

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
    QMutexLocker lock(&file().mutex);
    return file().path;
}

bool isOpen()
{
    return !path().isEmpty();
}

QSqlDatabase threadConnection(QString* error)
{
    return t_connection.get(error);
}

QSqlQuery* preparedStatement(const QString& statement, QString* error)
{
    const QSqlDatabase db = t_connection.get(error);
    if (!db.isOpen())
        return nullptr;
    return t_connection.prepared(db, statement, error);
}

} // namespace quorvel::database

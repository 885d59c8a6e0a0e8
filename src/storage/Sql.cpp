#include "storage/Sql.h"
#include "storage/SqliteHandle.h"

#include "base/Globals.h"
#include "base/Logging.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <optional>

namespace quorvel {

namespace {

constexpr int kBusyTimeoutMs = 15000;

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
                LogError(lcStorage, QStringLiteral("Cannot open database: ") + reason);
                drop();
                return {};
            }
        }
        return QSqlDatabase::database(m_name, false);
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
        for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
            if (!pragma.exec(QString::fromLatin1(statement))) {
                *error = pragma.lastError().text();
                return false;
            }
        }
        return true;
    }

    void drop()
    {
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
};

thread_local ThreadConnection t_connection;

QSqlDatabase threadConnection(QString* error = nullptr)
{
    return t_connection.get(error);
}

void bindValues(QSqlQuery& query, const SqlValues& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral(":S") + QString::number(i);
        std::visit([&](const auto& v) { query.bindValue(name, QVariant::fromValue(v)); }, values[i]);
    }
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

void logFailure(const QString& displayText, const QString& error)
{
    LogValue(lcStorage, QStringLiteral("SQL Query ERROR"), displayText);
    LogError(lcStorage, QStringLiteral("SQL ERROR: ") + error);
}

// Prepares, binds and runs a statement on this thread's connection. The
// query is positioned before its first row.
std::optional<QSqlQuery> run(const QString& statement, const SqlValues& values, QString* error)
{
    const QSqlDatabase db = threadConnection(error);
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    bindValues(query, values);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    return query;
}

void logStatement(const QString& displayText)
{
    if (gbLogStatements.load())
        LogValue(lcStorage, QStringLiteral("SQL Query"), displayText);
}

} // namespace

QString SqlDisplayText(const QString& statement, const SqlValues& values)
{
    QString text = statement;
    for (size_t i = values.size(); i-- > 0;)
        text.replace(QStringLiteral(":S") + QString::number(i), valueText(values[i]), Qt::CaseInsensitive);
    return text;
}

namespace Database {

namespace {
void setPath(const QString& path)
{
    QMutexLocker lock(&state().mutex);
    state().path = path;
    ++state().generation;
}
} // namespace

bool Open(const QString& path, QString* error)
{
    setPath(path);
    if (threadConnection(error).isOpen())
        return true;
    // Statements of any thread now fail as on a connection never opened.
    setPath(QString());
    return false;
}

void Close()
{
    setPath(QString());
    t_connection.drop();
}

QString Path()
{
    QMutexLocker lock(&state().mutex);
    return state().path;
}

bool IsOpen()
{
    return !Path().isEmpty();
}

} // namespace Database

QVariant SqlQuery::value(const QString& column) const
{
    if (eof())
        return {};
    return m_rows[m_position].value(column);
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
    m_rows.clear();
    m_position = 0;
}

void SqlSelect(SqlQuery& query, const QString& statement, const SqlValues& values)
{
    const QString displayText = SqlDisplayText(statement, values);
    logStatement(displayText);
    query.clear();
    QString error;
    std::optional<QSqlQuery> sql = run(statement, values, &error);
    if (!sql) {
        logFailure(displayText, error);
        return;
    }
    while (sql->next())
        query.m_rows.push_back(sql->record());
    if (sql->lastError().isValid()) {
        query.clear();
        logFailure(displayText, sql->lastError().text());
    }
}

void SqlExec(SqlQuery& query, const QString& statement, const SqlValues& values)
{
    const QString displayText = SqlDisplayText(statement, values);
    logStatement(displayText);
    query.clear();
    QString error;
    if (!run(statement, values, &error))
        logFailure(displayText, error);
}

sqlite3* ThreadSqliteHandle()
{
    const QSqlDatabase db = threadConnection();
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
    m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        LogError(lcStorage, QStringLiteral("BEGIN IMMEDIATE failed: ") + begin.lastError().text());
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
        LogError(lcStorage, QStringLiteral("COMMIT failed: ") + commitQuery.lastError().text());
        QSqlQuery(threadConnection()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

} // namespace quorvel

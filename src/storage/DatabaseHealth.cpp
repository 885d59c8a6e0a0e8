#include "storage/DatabaseHealth.h"

#include "storage/PrivateConnection.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace quorvel {

namespace {

// The check lists every fault it finds; the first few name the problem.
constexpr int kFindingsShown = 3;

HealthVerdict verdictOf(const QSqlError& error)
{
    switch (SqliteCode(error)) {
    case kSqliteBusy:
    case kSqliteLocked:
        return HealthVerdict::InUse;
    case kSqliteNotADatabase:
        return HealthVerdict::NotADatabase;
    default:
        return HealthVerdict::Damaged;
    }
}

// The engine's own words name the problem; the driver's add nothing.
QString problemOf(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

DatabaseHealth failed(const QSqlError& error)
{
    return {verdictOf(error), problemOf(error), 0, 0};
}

// Runs a quick check. False with *error when it could not run; otherwise
// *findings holds what it found, and stays empty when it found nothing.
bool quickCheck(QSqlQuery& query, const QString& statement, QString* findings, QSqlError* error)
{
    if (!query.exec(statement)) {
        *error = query.lastError();
        return false;
    }
    QStringList lines;
    while (query.next()) {
        if (lines.size() < kFindingsShown)
            lines << query.value(0).toString();
    }
    if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    if (lines != QStringList{QStringLiteral("ok")})
        *findings = lines.join(QStringLiteral("; "));
    return true;
}

qint64 pragmaNumber(QSqlQuery& query, const char* pragma)
{
    return query.exec(QString::fromLatin1(pragma)) && query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

DatabaseHealth CheckDatabase(const QString& path, CheckDepth depth)
{
    const PrivateConnection connection(path);
    if (!connection.isOpen())
        return {HealthVerdict::NotADatabase, connection.error(), 0, 0};
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);

    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
        return failed(query.lastError());
    QSet<QString> tables;
    while (query.next())
        tables.insert(query.value(0).toString().toLower());
    if (query.lastError().isValid())
        return failed(query.lastError());
    QStringList missing;
    for (const QString& table : kProgramTables) {
        if (!tables.contains(table))
            missing << table;
    }
    if (!missing.isEmpty())
        return {HealthVerdict::MissingTables, QStringLiteral("missing tables: ") + missing.join(QStringLiteral(", ")),
                0, 0};

    QString findings;
    QSqlError error;
    const QString statement = depth == CheckDepth::Whole ? QStringLiteral("PRAGMA quick_check")
                                                         : QStringLiteral("PRAGMA quick_check(alerts)");
    if (!quickCheck(query, statement, &findings, &error))
        return failed(error);
    if (!findings.isEmpty())
        return {HealthVerdict::Damaged, findings, 0, 0};

    DatabaseHealth health{HealthVerdict::Sound, {}, 0, 0};
    health.pageCount = pragmaNumber(query, "PRAGMA page_count");
    health.freePages = pragmaNumber(query, "PRAGMA freelist_count");
    return health;
}

QString QuickCheckFindings(const QString& path)
{
    const PrivateConnection connection(path, true);
    if (!connection.isOpen())
        return connection.error();
    QSqlQuery query(connection.db());
    query.setForwardOnly(true);
    QString findings;
    QSqlError error;
    if (!quickCheck(query, QStringLiteral("PRAGMA quick_check"), &findings, &error))
        return problemOf(error);
    return findings;
}

} // namespace quorvel

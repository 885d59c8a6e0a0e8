#include "storage/Salvage.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "storage/PrivateConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <limits>

namespace quorvel {

namespace {

// Ids are 32-bit numbers; past them nothing is looked for.
constexpr qint64 kHighestId = std::numeric_limits<qint32>::max();

// Copies the rows of one table that can be read, in stretches of ids.
class TableSalvage
{
public:
    TableSalvage(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table)
        : m_from(from), m_to(to), m_table(table)
    {
    }

    int run()
    {
        if (!prepareInsert())
            return 0;
        const qint64 highest = highestId();
        qint64 from = 0; // the program's ids start at 1
        while (from <= highest) {
            qint64 last = from - 1;
            if (copyStretch(QStringLiteral("id >= :lo ORDER BY id"), from, 0, &last))
                break;
            // The row after `last` cannot be read. When its id can, go on
            // past it; otherwise look for the next row that can be reached
            // and take the readable rows skipped on the way, backwards.
            const qint64 unreadable = firstIdFrom(last + 1);
            if (unreadable >= 0) {
                from = unreadable + 1;
                continue;
            }
            const qint64 next = nextReachable(last + 1, highest);
            if (next < 0)
                break;
            qint64 ignored = 0;
            copyStretch(QStringLiteral("id >= :lo AND id < :hi ORDER BY id DESC"), last + 1, next, &ignored);
            from = next;
        }
        return m_copied;
    }

private:
    bool prepareInsert()
    {
        const QSqlRecord columns = m_to.record(m_table);
        for (int i = 0; i < columns.count(); ++i)
            m_columns << columns.fieldName(i);
        QStringList markers;
        for (int i = 0; i < m_columns.size(); ++i)
            markers << QStringLiteral("?");
        m_insert = QSqlQuery(m_to);
        return !m_columns.isEmpty()
               && m_insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(m_table, m_columns.join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
    }

    qint64 highestId() const
    {
        for (const QString& statement :
             {QStringLiteral("SELECT max(id) FROM %1").arg(m_table),
              QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='%1'").arg(m_table)}) {
            QSqlQuery query(m_from);
            if (query.exec(statement) && query.next() && !query.isNull(0))
                return std::min(query.value(0).toLongLong(), kHighestId);
        }
        return kHighestId;
    }

    // Copies the rows the condition selects until the end or the first
    // unreadable one; true when it got to the end. *last: the id of the
    // last row read.
    bool copyStretch(const QString& condition, qint64 lo, qint64 hi, qint64* last)
    {
        QSqlQuery query(m_from);
        query.setForwardOnly(true);
        if (!query.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_columns.join(QLatin1Char(',')), m_table, condition)))
            return false;
        query.bindValue(QStringLiteral(":lo"), lo);
        if (condition.contains(QStringLiteral(":hi")))
            query.bindValue(QStringLiteral(":hi"), hi);
        if (!query.exec())
            return false;
        while (query.next()) {
            *last = query.value(0).toLongLong();
            for (int i = 0; i < m_columns.size(); ++i)
                m_insert.bindValue(i, query.value(i));
            if (m_insert.exec())
                ++m_copied;
        }
        return !query.lastError().isValid();
    }

    // The id of the first row at or past `lo`, when the way to it can be
    // read; -1 otherwise.
    qint64 firstIdFrom(qint64 lo) const
    {
        QSqlQuery probe(m_from);
        probe.setForwardOnly(true);
        probe.prepare(QStringLiteral("SELECT id FROM %1 WHERE id >= ? ORDER BY id LIMIT 1").arg(m_table));
        probe.addBindValue(lo);
        return probe.exec() && probe.next() ? probe.value(0).toLongLong() : -1;
    }

    // A point past `resume` from which a row can be reached, looked for in
    // growing steps; -1 when there is none up to `highest`.
    qint64 nextReachable(qint64 resume, qint64 highest) const
    {
        for (qint64 step = 1; resume + step <= highest; step *= 2) {
            if (firstIdFrom(resume + step) >= 0)
                return resume + step;
        }
        return -1;
    }

    QSqlDatabase m_from;
    QSqlDatabase m_to;
    QString m_table;
    QStringList m_columns; // the fresh table's, in its order: "id" first
    QSqlQuery m_insert;
    int m_copied = 0;
};

int salvageTable(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table)
{
    QSqlQuery(to).exec(QStringLiteral("BEGIN"));
    const int copied = TableSalvage(from, to, table).run();
    QSqlQuery(to).exec(QStringLiteral("COMMIT"));
    logValue(lcStorage, QStringLiteral("salvaged ") + table, QString::number(copied));
    return copied;
}

} // namespace

SalvageReport salvageDatabase(const QString& damaged, const QString& fresh)
{
    QUORVEL_LOG_SCOPE(lcStorage);
    SalvageReport report;
    const PrivateConnection to(fresh);
    if (!to.isOpen()) {
        report.error = to.error();
        return report;
    }
    const PrivateConnection from(damaged, true);
    if (!from.isOpen())
        return report;
    report.alerts = salvageTable(from.db(), to.db(), QStringLiteral("alerts"));
    report.results = salvageTable(from.db(), to.db(), QStringLiteral("auctions"));
    return report;
}

} // namespace quorvel

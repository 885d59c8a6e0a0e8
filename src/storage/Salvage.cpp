#include "storage/Salvage.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "storage/PageSalvage.h"
#include "storage/PrivateConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <limits>
#include <map>
#include <memory>
#include <vector>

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

// Puts rows read from the damaged file's pages into a table of the fresh
// database, by id, beside those the engine could read: a row whose id is
// there already stays as the engine read it.
class PageRowInsert
{
public:
    PageRowInsert(const QSqlDatabase& to, const QString& table) : m_to(to), m_table(table)
    {
        QSqlQuery columns(to);
        columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (columns.next()) {
            m_columns << columns.value(1).toString();
            m_types << columns.value(2).toString().toUpper();
        }
    }

    // Whether every value could stand in the column of its place, as a row
    // of no known table must to be taken for one of this table's.
    bool fits(const PageRow& row) const
    {
        if (row.values.size() != m_columns.size())
            return false;
        for (qsizetype i = 1; i < row.values.size(); ++i) {
            const QVariant& value = row.values[i];
            if (value.isNull())
                continue;
            const bool integer = value.typeId() == QMetaType::LongLong;
            if ((m_types[i] == QLatin1String("INTEGER") && !integer)
                || (m_types[i] == QLatin1String("TEXT") && value.typeId() != QMetaType::QString))
                return false;
        }
        return true;
    }

    // Adds the row under its id; false when the id is taken or the table
    // refuses a value.
    bool insert(const PageRow& row)
    {
        const qsizetype count = row.values.size();
        if (count == 0 || count > m_columns.size())
            return false;
        QSqlQuery& insert = statementFor(count);
        insert.bindValue(0, row.rowid);
        for (qsizetype i = 1; i < count; ++i)
            insert.bindValue(int(i), row.values[i]);
        return insert.exec() && insert.numRowsAffected() == 1;
    }

private:
    // Rows written before a column was added hold fewer values: the rest
    // take their defaults.
    QSqlQuery& statementFor(qsizetype count)
    {
        auto found = m_statements.find(count);
        if (found != m_statements.end())
            return found->second;
        QStringList markers;
        for (qsizetype i = 0; i < count; ++i)
            markers << QStringLiteral("?");
        QSqlQuery query(m_to);
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                          .arg(m_table, m_columns.first(count).join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
        return m_statements.emplace(count, std::move(query)).first->second;
    }

    QSqlDatabase m_to;
    QString m_table;
    QStringList m_columns;
    QStringList m_types;
    std::map<qsizetype, QSqlQuery> m_statements;
};

const QStringList kSalvagedTables{QStringLiteral("alerts"), QStringLiteral("auctions")};

// One table of the fresh database as the salvage fills it.
struct SalvagedTable
{
    QString name;
    std::unique_ptr<PageRowInsert> pageRows;
    int saved = 0;
};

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
    std::vector<SalvagedTable> tables;
    for (const QString& name : kSalvagedTables)
        tables.push_back({name, std::make_unique<PageRowInsert>(to.db(), name), 0});
    QSqlQuery(to.db()).exec(QStringLiteral("BEGIN"));
    {
        // What the engine still reads: it sees a log beside the file too.
        const PrivateConnection from(damaged, true);
        if (from.isOpen()) {
            for (SalvagedTable& table : tables)
                table.saved = TableSalvage(from.db(), to.db(), table.name).run();
        }
    }
    // Then what the pages hold where the engine cannot go: a tree whose
    // schema or upper pages are gone, a file cut short or without a header.
    PageSalvage pages(damaged);
    for (SalvagedTable& table : tables) {
        pages.readTable(table.name, [&](const PageRow& row) {
            if (table.pageRows->insert(row))
                ++table.saved;
        });
    }
    // A stray row goes to the one table it fits; fitting more than one, or
    // none, it is left.
    pages.readStrays([&](const PageRow& row) {
        SalvagedTable* home = nullptr;
        for (SalvagedTable& table : tables) {
            if (!table.pageRows->fits(row))
                continue;
            if (home)
                return;
            home = &table;
        }
        if (home && home->pageRows->insert(row))
            ++home->saved;
    });
    for (SalvagedTable& table : tables)
        table.pageRows.reset();
    QSqlQuery(to.db()).exec(QStringLiteral("COMMIT"));
    report.alerts = tables[0].saved;
    report.results = tables[1].saved;
    logValue(lcStorage, QStringLiteral("salvaged alerts"), QString::number(report.alerts));
    logValue(lcStorage, QStringLiteral("salvaged results"), QString::number(report.results));
    return report;
}

} // namespace quorvel

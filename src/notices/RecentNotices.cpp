/*
 * Keeps a capped list in memory in step with a database table. Reading and adding both go through
 * loadOnce(), so the stored rows come in first; add() then updates the list, the table and finally
 * the listeners. A failed SQL call does not stop the list from being updated.
 */
#include "notices/RecentNotices.h"

#include "storage/SqlQuery.h"

namespace quorvel {

namespace {

const QString kCreate = QStringLiteral("CREATE TABLE IF NOT EXISTS recent_notices ("
                                       "id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, markup TEXT NOT NULL)");
const QString kRead = QStringLiteral("SELECT at, markup FROM recent_notices ORDER BY id DESC LIMIT :S0");
const QString kWrite = QStringLiteral("INSERT INTO recent_notices (at, markup) VALUES (:S0, :S1)");
// Ids only grow (AUTOINCREMENT), so the newest kKept have the highest.
const QString kTrim = QStringLiteral(
    "DELETE FROM recent_notices WHERE id <= (SELECT max(id) FROM recent_notices) - :S0");

} // namespace

bool ensureRecentNoticesTable()
{
    SqlQuery query;
    return sqlExec(query, kCreate);
}

void RecentNotices::loadOnce() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    SqlQuery query;
    sqlSelect(query, kRead, {qint32(kKept)});
    QList<Entry> stored;
    for (; !query.eof(); query.next()) {
        // Rows arrive newest first; prepending each one turns them into the oldest-first order of
        // m_entries.
        stored.prepend(Entry{QDateTime::fromString(query.text(QStringLiteral("at")), Qt::ISODateWithMs),
                             query.text(QStringLiteral("markup"))});
    }
    // Notices of this run told before the first read come after the stored.
    m_entries = stored + m_entries;
}

const QList<RecentNotices::Entry>& RecentNotices::entries() const
{
    loadOnce();
    return m_entries;
}

void RecentNotices::add(const QDateTime& at, const QString& markup)
{
    // Must come before the insert below: a later load would read the new row back and list it
    // twice.
    loadOnce();
    m_entries.append(Entry{at, markup});
    if (m_entries.size() > kKept)
        m_entries.remove(0, m_entries.size() - kKept);
    SqlQuery query;
    // With 620 as the highest id and kKept at 500, the trim removes ids up to 120 and leaves 121
    // to 620.
    if (sqlExec(query, kWrite, {at.toString(Qt::ISODateWithMs), markup}))
        sqlExec(query, kTrim, {qint32(kKept)});
    emit changed();
}

} // namespace quorvel

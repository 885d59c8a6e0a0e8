#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace quorvel {

// The last notices, newest last, each with its time, for the "Recent
// notices" window. They are kept across restarts in table "recent_notices"
// of the database (id, at: ISO 8601 local time, markup: the notice markup
// with its links), the last kKept of them; the table is read at the first
// use, on the calling thread's connection. Without a usable database they
// are kept for this run only.
class RecentNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kKept = 500;

    struct Entry
    {
        QDateTime at;
        QString markup; // the notice markup, links included
    };

    using QObject::QObject;

    void add(const QDateTime& at, const QString& markup);
    const QList<Entry>& entries() const;

signals:
    void changed();

private:
    void loadOnce() const;

    mutable QList<Entry> m_entries;
    mutable bool m_loaded = false;
};

// Creates the table when the database has none yet (an older database).
// Runs on the calling thread's connection.
bool ensureRecentNoticesTable();

} // namespace quorvel

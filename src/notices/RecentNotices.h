#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace quorvel {

// The last notices of this run, newest last, each with its time, for the
// "Recent notices" window. Kept in memory: they are about this run's
// checks, and what they point at is in the database anyway.
class RecentNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kKept = 100;

    struct Entry
    {
        QDateTime at;
        QString markup; // the notice markup, links included
    };

    using QObject::QObject;

    void add(const QDateTime& at, const QString& markup);
    const QList<Entry>& entries() const { return m_entries; }

signals:
    void changed();

private:
    QList<Entry> m_entries;
};

} // namespace quorvel

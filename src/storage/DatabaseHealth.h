#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

enum class HealthVerdict {
    Sound,          // readable, the program's tables present, the check found nothing
    InUse,          // another connection holds a lock on it; not checked
    NotADatabase,   // the file is no database at all
    MissingTables,  // a database, but without some of the program's tables
    Damaged,        // the check found damage
};

struct DatabaseHealth
{
    HealthVerdict verdict = HealthVerdict::Damaged;
    // What is wrong, in a line fit for the user: the check's first findings,
    // the missing tables, or the engine's error.
    QString problem;
    qint64 pageCount = 0;
    qint64 freePages = 0;
};

// The tables every database of the program holds.
inline const QStringList kProgramTables{QStringLiteral("alerts"), QStringLiteral("auctions"),
                                        QStringLiteral("categories")};

// How much of a database the start-up check reads.
enum class CheckDepth {
    Whole,       // every page of the file
    AlertsOnly,  // the schema and the alert table, in about constant time
};

// Looks at the closed database at `path`: its tables, "PRAGMA quick_check"
// to the depth asked, and its page counts. Changes nothing but what opening
// a database does (a log left by a crash is folded in).
DatabaseHealth CheckDatabase(const QString& path, CheckDepth depth);

// The findings of a whole "PRAGMA quick_check" of the file; empty when it is
// sound.
QString QuickCheckFindings(const QString& path);

} // namespace quorvel

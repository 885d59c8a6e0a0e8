#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

namespace quorvel {

enum class HealthVerdict {
    Sound, // readable, the program's tables present, the check found nothing
    InUse, // another connection holds a lock on it; not checked
    Unreadable, // cannot be opened or read now (no right to it, a read-only or full disk, a failing read)
    NotADatabase, // the file is no database at all
    MissingTables, // a database, but without some of the program's tables
    Damaged, // the check found damage
    Stopped, // stopped before it ended: nothing is known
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
    Whole, // every page of the file
    AlertsOnly, // the schema and the alert table, in about constant time
};

struct CheckOptions
{
    // Read only: a check beside the program's own connection changes
    // nothing, not even by folding a log in.
    bool readOnly = false;
    // Set from another thread, ends the check soon; it then ends as Stopped.
    const std::atomic<bool>* stop = nullptr;
};

// Looks at the database at `path`: its tables, "PRAGMA quick_check" to the
// depth asked, and its page counts. Unless read only, changes nothing but
// what opening a database does (a log left by a crash is folded in).
DatabaseHealth checkDatabase(const QString& path, CheckDepth depth, const CheckOptions& options = {});

// The findings of a whole "PRAGMA quick_check" of the file; empty when it is
// sound.
QString quickCheckFindings(const QString& path);

// A file beside the database, written when a check while the program ran
// found damage: the next start checks the database whole and repairs it.
// It holds the findings, for whoever looks.
QString damageMarkerPath(const QString& databasePath);
bool markDamaged(const QString& databasePath, const QString& problem);

} // namespace quorvel

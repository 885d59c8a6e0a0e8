#pragma once

#include "storage/ProvisionStep.h"

#include <QString>

namespace quorvel {

enum class CompactionOutcome {
    Compacted, // the copy is written and flushed; the database may be replaced by it
    OtherCopyRunning, // not tried: another copy of the program uses the data folder
    InUse, // not done: another connection has the database open
    Failed, // not done: not a database, damaged, missing, or the copy failed or failed its check
    NotNeeded, // not tried: it would give back too little of the file
};

struct CompactionResult
{
    CompactionOutcome outcome = CompactionOutcome::Failed;
    QString error; // why it was not done, for the log
};

// Rebuilds a closed database into a new file (SQLite's VACUUM INTO).
//
// Before copying, the database is made to stand alone: its write-ahead log is
// folded in and it is switched to a rollback journal, so no -wal or -shm file
// is left beside it. That switch is refused while any other connection has the
// database open, which is how a database in use is recognised and left alone.
// The source file is never written otherwise, and a file that is not a
// database is never touched.
class CompactionService
{
public:
    explicit CompactionService(ProvisionHook hook = {});

    // Writes the compacted copy of `database` into `copy`, which must be
    // absent or empty, checks it whole ("PRAGMA quick_check") and flushes it
    // to the disk. A copy that fails its check is deleted. Never throws.
    CompactionResult compact(const QString& database, const QString& copy) const;

private:
    CompactionResult copyInto(const QString& connection, const QString& database, const QString& copy) const;
    void notify(ProvisionStep step) const;

    ProvisionHook m_hook;
};

} // namespace quorvel

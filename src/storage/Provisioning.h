#pragma once

#include "storage/CompactionService.h"
#include "storage/ProvisionStep.h"
#include "storage/Salvage.h"

#include <QDate>
#include <QString>

namespace quorvel {

class InstanceLock;

// File names in the data folder.
inline const QString kDatabaseFileName = QStringLiteral("DB.mdb");
inline const QString kCompactionFileName = QStringLiteral("DB_TMP.mdb");

// How far the start-up goes with a database that may be large.
struct ProvisionPolicy
{
    // Compact only when the free pages are at least this share of the file:
    // a rebuild that gives back little costs a full copy at every start.
    double compactWhenFree = 0.1;
    // A file up to this size (a few milliseconds' reading) is checked whole
    // at every start; a larger one only its schema and alert table, so the
    // start does not grow with the data, unless the last run ended without
    // closing it (a log or journal left beside it) or found it damaged while
    // it ran (DatabaseHealthWatch). Its compaction still checks every page
    // of the copy.
    qint64 wholeCheckBytes = 4LL * 1024 * 1024;
};

struct ProvisionResult
{
    // False when the database file is missing and the template could not be
    // written, the name holds no file (a folder, a FIFO), the file cannot be
    // read, or it lacks the program's tables; then `error` says so in plain
    // words, with where, for the start-up's error box, and the connection
    // must not be opened.
    bool ok = false;
    QString error;
    // When set, a message the start-up shows in its error box before it goes
    // on with the database: the database was damaged, or no database at all,
    // and what was saved.
    QString notice;
    // The damaged database, kept aside under a dated name; empty if none.
    QString keptAsidePath;
    SalvageReport salvage;
    // The file to hand to database::open.
    QString databasePath;
    bool createdFromTemplate = false;
    CompactionOutcome compaction = CompactionOutcome::Failed;
    // Why the database was not compacted; for the log, never shown.
    QString compactionError;
};

// Prepares the database in `dataFolder` (which must exist) before the
// connection is opened:
// 1. writes the template resource to "DB.mdb" when that file is missing or
//    empty (a file of length zero holds no data);
// 2. deletes a "DB_TMP.mdb" left by an interrupted start;
// 3. checks the database: one without the program's tables is left as it
//    is and reported; a damaged one, or a file that is no database at all,
//    is renamed aside with the date, a fresh one is written from the
//    template and what can be read is salvaged into it; a damage marker
//    (markDamaged) is removed once settled;
// 4. unless that would give back too little, compacts "DB.mdb" into
//    "DB_TMP.mdb", checked and flushed to the disk;
// 5. puts the copy in the database's place in one atomic rename;
// 6. when anything in 4 or 5 fails, leaves "DB.mdb" as it was.
// A crash at any moment leaves the old or the new database whole. Steps 2 to
// 4 are skipped while another copy of the program starts or runs (see
// InstanceLock), and 3 and 4 while anything else holds the database open. No
// file at the database's name is ever deleted or overwritten: what is set
// aside keeps every byte.
//
// Typical start-up:
//     InstanceLock lock(dataFolder);            // lives as long as the program
//     const ProvisionResult r = provisionDatabase(dataFolder, lock);
//     if (!r.ok) { lock.endStartUp(); show r.error; stop; }
//     const bool opened = database::open(r.databasePath, &error);
//     lock.endStartUp();                        // before any message box
//     if (!opened) { show error; stop; }
// The data folder must exist before the lock is made.
//
// `hook` sees each step as it is passed (used to test crashes between steps).
ProvisionResult provisionDatabase(const QString& dataFolder, const InstanceLock& lock, const ProvisionHook& hook = {},
                                  const ProvisionPolicy& policy = {});

// The name a damaged database is kept under in `folder` on `day`
// ("DB damaged 2026-12-15.mdb", then "... (2).mdb" when that is taken).
QString keptAsideName(const QString& folder, const QDate& day);

} // namespace quorvel

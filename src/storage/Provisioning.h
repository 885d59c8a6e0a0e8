#pragma once

#include "storage/Compaction.h"
#include "storage/ProvisionStep.h"

#include <QString>

namespace quorvel {

class InstanceLock;

// File names in the data folder.
inline const QString kDatabaseFileName = QStringLiteral("DB.mdb");
inline const QString kCompactionFileName = QStringLiteral("DB_TMP.mdb");

struct ProvisionResult
{
    // False only when the database file is missing and the template could not
    // be written; then `error` is the message for the start-up's error box and
    // the connection must not be opened.
    bool ok = false;
    QString error;
    // The file to hand to Database::Open.
    QString databasePath;
    bool createdFromTemplate = false;
    CompactionOutcome compaction = CompactionOutcome::Failed;
    // Why the database was not compacted; for the log, never shown.
    QString compactionError;
};

// Prepares the database in `dataFolder` (which must exist) before the
// connection is opened:
// 1. writes the template resource to "DB.mdb" when that file is missing;
// 2. deletes a "DB_TMP.mdb" left by an interrupted start;
// 3. compacts "DB.mdb" into "DB_TMP.mdb", flushed to the disk;
// 4. puts the copy in the database's place in one atomic rename;
// 5. when anything in 3 or 4 fails, leaves "DB.mdb" as it was.
// A crash at any moment leaves the old or the new database whole. Steps 2 to
// 4 are skipped while another copy of the program starts or runs (see
// InstanceLock), and 3 and 4 while anything else holds the database open; a file that is not a database is
// never deleted or overwritten (the connection then fails to open).
//
// Typical start-up:
//     InstanceLock lock(dataFolder);            // lives as long as the program
//     const ProvisionResult r = ProvisionDatabase(dataFolder, lock);
//     if (!r.ok) { lock.endStartUp(); show r.error; stop; }
//     const bool opened = Database::Open(r.databasePath, &error);
//     lock.endStartUp();                        // before any message box
//     if (!opened) { show error; stop; }
// The data folder must exist before the lock is made.
//
// `hook` sees each step as it is passed (used to test crashes between steps).
ProvisionResult ProvisionDatabase(const QString& dataFolder, const InstanceLock& lock,
                                  const ProvisionHook& hook = {});

} // namespace quorvel

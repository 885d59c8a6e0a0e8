#include "storage/Provisioning.h"

#include "base/Logging.h"
#include "platform/FileSync.h"
#include "storage/InstanceLock.h"
#include "storage/Template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel {

namespace {

// Files SQLite keeps beside a database while it is open or after a crash.
const QStringList kSideSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

QStringList sideFilesOf(const QString& database)
{
    QStringList present;
    for (const QString& suffix : kSideSuffixes) {
        if (QFileInfo::exists(database + suffix))
            present << database + suffix;
    }
    return present;
}

// Removes a file and the side files SQLite may have left beside it. Returns
// whether none of them remains.
bool removeWithSideFiles(const QString& path)
{
    for (const QString& side : sideFilesOf(path))
        QFile::remove(side);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
    return !QFileInfo::exists(path) && sideFilesOf(path).isEmpty();
}

void notify(const ProvisionHook& hook, ProvisionStep step)
{
    if (hook)
        hook(step);
}

// Steps 3 to 5: compact into `copy`, then swap the copy in.
CompactionResult compactAndReplace(const QString& database, const QString& copy, const ProvisionHook& hook)
{
    CompactionResult result = CompactionService(hook).compact(database, copy);
    if (result.outcome != CompactionOutcome::Compacted)
        return result;
    // A journal or log beside the database now would be applied to the new
    // file; the compaction removes them, so one here belongs to someone else.
    const QStringList strays = sideFilesOf(database);
    if (!strays.isEmpty())
        return {CompactionOutcome::InUse, QStringLiteral("Files beside the database: ") + strays.join(QStringLiteral(", "))};
    QString error;
    if (!ReplaceFile(copy, database, &error))
        return {CompactionOutcome::Failed, error};
    notify(hook, ProvisionStep::Replaced);
    return result;
}

} // namespace

ProvisionResult ProvisionDatabase(const QString& dataFolder, const InstanceLock& lock, const ProvisionHook& hook)
{
    QUORVEL_LOG_SCOPE(lcStorage);
    const QDir folder(dataFolder);
    const QString database = folder.filePath(kDatabaseFileName);
    const QString copy = folder.filePath(kCompactionFileName);
    const bool alone = lock.startUpExclusive() && lock.isHeld();

    ProvisionResult result;
    result.databasePath = database;

    if (!QFileInfo::exists(database)) {
        // Without their database, a log or journal left beside it would be
        // replayed into the fresh template; they can go when nobody else runs.
        if (alone)
            removeWithSideFiles(database);
        QString error;
        if (!WriteResourceToFile(database, kTemplateResource, &error)) {
            LogError(lcStorage, error);
            result.error = error;
            return result;
        }
        result.createdFromTemplate = true;
        notify(hook, ProvisionStep::TemplateWritten);
    }
    result.ok = true;

    if (!alone) {
        // Another copy is starting or running: its copy file and its database
        // are not ours to touch.
        result.compaction = CompactionOutcome::OtherCopyRunning;
        LogMessage(lcStorage, QStringLiteral("Another copy of the program uses the data folder; not compacting"));
        return result;
    }

    if (!removeWithSideFiles(copy)) {
        result.compactionError = QStringLiteral("Cannot delete ") + copy;
        LogError(lcStorage, result.compactionError);
        return result;
    }
    notify(hook, ProvisionStep::LeftoverRemoved);

    const CompactionResult compaction = compactAndReplace(database, copy, hook);
    result.compaction = compaction.outcome;
    result.compactionError = compaction.error;
    if (compaction.outcome != CompactionOutcome::Compacted)
        LogError(lcStorage, QStringLiteral("Compaction not done: ") + compaction.error);
    return result;
}

} // namespace quorvel

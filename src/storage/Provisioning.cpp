#include "storage/Provisioning.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "platform/FileSync.h"
#include "storage/DatabaseHealth.h"
#include "storage/DatabaseTrouble.h"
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

// Moves the database and its side files to `aside`; true when the database
// has moved.
bool moveAside(const QString& database, const QString& aside)
{
    if (!QFile::rename(database, aside))
        return false;
    for (const QString& suffix : kSideSuffixes) {
        if (QFileInfo::exists(database + suffix))
            QFile::rename(database + suffix, aside + suffix);
    }
    syncFolder(QFileInfo(database).absolutePath());
    return true;
}

QString damageNotice(HealthVerdict verdict, const QString& problem, const QString& aside, const SalvageReport& salvage)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(aside).absolutePath());
    // The engine's own words add nothing to "not a database".
    const QString what = verdict == HealthVerdict::NotADatabase
                             ? QStringLiteral("The file \"%1\" in the data folder \"%2\" is not a database.")
                                   .arg(kDatabaseFileName, folder)
                             : QStringLiteral("The database \"%1\" in the data folder \"%2\" is damaged (%3).")
                                   .arg(kDatabaseFileName, folder, problem);
    const QString kept = QFileInfo(aside).fileName();
    if (salvage.alerts == 0 && salvage.results == 0)
        return what
               + QStringLiteral("\n\nIt was kept as \"%1\", and a new, empty database was made: nothing in it "
                                "could be read.")
                     .arg(kept);
    return what
           + QStringLiteral("\n\nIt was kept as \"%1\", and a new database was made from what could be read: %2 "
                            "alert(s) and %3 result(s) were saved.")
                 .arg(kept)
                 .arg(salvage.alerts)
                 .arg(salvage.results);
}

// Step 3 for a damaged database, or a file that is none: keep it aside,
// start afresh, save what can be read.
void setAsideAndSalvage(const QString& database, const DatabaseHealth& health, ProvisionResult& result)
{
    const QString folder = QFileInfo(database).absolutePath();
    const QString aside = QDir(folder).filePath(keptAsideName(folder, QDate::currentDate()));
    const QString& problem = health.problem;
    logError(lcStorage, QStringLiteral("Damaged database: ") + problem);
    if (!moveAside(database, aside)) {
        if (health.verdict == HealthVerdict::NotADatabase) {
            // Nothing can be done with it where it is.
            result.ok = false;
            result.error = QStringLiteral("The file \"%1\" is not a database (%2), and it cannot be moved aside to "
                                          "make room for a new one.\n\nMove or rename it, then start the program "
                                          "again.")
                               .arg(QDir::toNativeSeparators(database), problem);
            return;
        }
        result.notice = QStringLiteral("The database \"%1\" is damaged (%2) and could not be set aside; the program "
                                       "goes on with it as it is.")
                            .arg(kDatabaseFileName, problem);
        return;
    }
    result.keptAsidePath = aside;
    QString error;
    if (!writeResourceToFile(database, kTemplateResource, &error)) {
        result.ok = false;
        result.error = databaseTroubleText(database, error);
        return;
    }
    result.createdFromTemplate = true;
    result.salvage = salvageDatabase(aside, database);
    result.notice = damageNotice(health.verdict, problem, aside, result.salvage);
}

bool worthCompacting(const DatabaseHealth& health, const ProvisionPolicy& policy)
{
    return health.pageCount > 0 && double(health.freePages) >= policy.compactWhenFree * double(health.pageCount);
}

// Steps 4 to 6: compact into `copy`, then swap the copy in.
CompactionResult compactAndReplace(const QString& database, const QString& copy, const ProvisionHook& hook)
{
    CompactionResult result = CompactionService(hook).compact(database, copy);
    if (result.outcome != CompactionOutcome::Compacted)
        return result;
    // A journal or log beside the database now would be applied to the new
    // file; the compaction removes them, so one here belongs to someone else.
    const QStringList strays = sideFilesOf(database);
    if (!strays.isEmpty())
        return {CompactionOutcome::InUse,
                QStringLiteral("Files beside the database: ") + strays.join(QStringLiteral(", "))};
    QString error;
    if (!replaceFile(copy, database, &error))
        return {CompactionOutcome::Failed, error};
    notify(hook, ProvisionStep::Replaced);
    return result;
}

} // namespace

QString keptAsideName(const QString& folder, const QDate& day)
{
    const QString stem = QStringLiteral("DB damaged ") + day.toString(Qt::ISODate);
    QString name = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = stem + QStringLiteral(" (%1).mdb").arg(n);
    return name;
}

ProvisionResult provisionDatabase(const QString& dataFolder, const InstanceLock& lock, const ProvisionHook& hook,
                                  const ProvisionPolicy& policy)
{
    QUORVEL_LOG_SCOPE(lcStorage);
    const QDir folder(dataFolder);
    const QString database = folder.filePath(kDatabaseFileName);
    const QString copy = folder.filePath(kCompactionFileName);
    const bool alone = lock.startUpExclusive() && lock.isHeld();

    ProvisionResult result;
    result.databasePath = database;

    const QFileInfo existing(database);
    if (existing.exists() && !existing.isFile()) {
        // A FIFO would hold the engine forever; a folder cannot be one.
        result.error = databaseTroubleText(database, {});
        logError(lcStorage, result.error);
        return result;
    }
    if (!existing.exists() || existing.size() == 0) {
        // Without their database, a log or journal left beside it would be
        // replayed into the fresh template; they can go when nobody else runs.
        if (alone)
            removeWithSideFiles(database);
        QString error;
        if (!writeResourceToFile(database, kTemplateResource, &error)) {
            logError(lcStorage, error);
            result.error = databaseTroubleText(database, error);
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
        logMessage(lcStorage, QStringLiteral("Another copy of the program uses the data folder; not compacting"));
        return result;
    }

    if (!removeWithSideFiles(copy)) {
        result.compactionError = QStringLiteral("Cannot delete ") + copy;
        logError(lcStorage, result.compactionError);
        return result;
    }
    notify(hook, ProvisionStep::LeftoverRemoved);

    // A crash is when damage is likeliest: its log or journal asks for a whole
    // check, as does damage the last run found in the parts not read here.
    const bool endedUnclosed = !sideFilesOf(database).isEmpty();
    const QString damageMarker = damageMarkerPath(database);
    const bool foundDamaged = QFileInfo::exists(damageMarker);
    const CheckDepth depth = endedUnclosed || foundDamaged || QFileInfo(database).size() <= policy.wholeCheckBytes
                                 ? CheckDepth::Whole
                                 : CheckDepth::AlertsOnly;
    const DatabaseHealth health = checkDatabase(database, depth);
    // The marker goes once the whole check has settled the matter: nothing
    // found, or the damaged file set aside.
    const auto settle = [&] {
        if (foundDamaged && !QFile::remove(damageMarker))
            logError(lcStorage, QStringLiteral("Cannot delete ") + damageMarker);
    };
    switch (health.verdict) {
    case HealthVerdict::MissingTables:
        result.ok = false;
        result.error = QStringLiteral("The database \"%1\" is not one of this program's (%2). It was left as it is.")
                           .arg(QDir::toNativeSeparators(database), health.problem);
        logError(lcStorage, result.error);
        return result;
    case HealthVerdict::Unreadable:
        result.ok = false;
        result.error = databaseTroubleText(database, health.problem);
        logError(lcStorage, result.error);
        return result;
    case HealthVerdict::NotADatabase:
    case HealthVerdict::Damaged:
        setAsideAndSalvage(database, health, result);
        if (!result.keptAsidePath.isEmpty())
            settle();
        result.compaction = CompactionOutcome::NotNeeded;
        return result;
    case HealthVerdict::Sound:
        settle();
        if (!worthCompacting(health, policy)) {
            result.compaction = CompactionOutcome::NotNeeded;
            return result;
        }
        break;
    case HealthVerdict::InUse:
    case HealthVerdict::Stopped:
        break; // the compaction finds and reports either
    }

    const CompactionResult compaction = compactAndReplace(database, copy, hook);
    result.compaction = compaction.outcome;
    result.compactionError = compaction.error;
    if (compaction.outcome != CompactionOutcome::Compacted)
        logError(lcStorage, QStringLiteral("Compaction not done: ") + compaction.error);
    return result;
}

} // namespace quorvel

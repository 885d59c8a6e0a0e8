/*
 * Holds the separate steps of the program's start: reading the command line, starting the log,
 * making the data folder, dealing with the update marker and opening the database. The options
 * that startOptionsFor returns steer startLogging. No state is kept between the steps, so the
 * caller passes the data folder to those that need it. Texts meant for the user are handed back
 * through openDatabaseAtStart's pointers.
 */
#include "app/Startup.h"

#include "base/LogScope.h"
#include "base/LogSinks.h"
#include "base/Logging.h"
#include "platform/DataFolderFiles.h"
#include "platform/SettingsStore.h"
#include "storage/Database.h"
#include "storage/DatabaseTrouble.h"
#include "storage/InstanceLock.h"
#include "storage/Provisioning.h"

#include <QDir>
#include <QFile>

namespace quorvel {

namespace {

// Off in a build of the base look (QUORVEL_EDITION_SKIN=OFF).
constexpr bool kEditionBuild = QUORVEL_EDITION_SKIN;

} // namespace

StartOptions startOptionsFor(const QStringList& arguments)
{
    StartOptions options;
    if (arguments.isEmpty())
        return options;
    const QString& first = arguments.first();
    if (first == QLatin1String("-dev")) {
        options.log = StartOptions::Log::Tcp;
    } else if (first == QLatin1String("-minimize")) {
        options.startMinimized = true;
    } else {
        // Whatever else comes first turns on the file log: "/x" logs and resets, while "-Dev",
        // with its capital, only logs.
        options.log = StartOptions::Log::File;
        options.resetSettings = first == QLatin1String("/x");
    }
    return options;
}

void startLogging(const StartOptions& options, const QString& dataFolder)
{
    switch (options.log) {
    case StartOptions::Log::Off:
        break;
    case StartOptions::Log::Tcp:
        startTcpLog();
        break;
    case StartOptions::Log::File:
        startFileLog(logFilePathIn(dataFolder));
        break;
    }
}

QString resultsTemplateFile()
{
    return kEditionBuild ? QStringLiteral("_smytmpf.dat") : QStringLiteral("_mytmpf.dat");
}

bool createDataFolder(const QString& dataFolder)
{
    return QDir().mkpath(dataFolder);
}

MarkerOutcome clearUpdateMarkerOrReset(const QString& dataFolder, bool resetRequested)
{
    const QString marker = dataFolder + kUpdateMarkerName;
    if (QFile::exists(marker)) {
        if (!QFile::remove(marker))
            logError(lcApp, QStringLiteral("Cannot delete the update marker ") + marker);
        // Returned also when the removal failed, so a reset asked for with "/x" is passed over as
        // long as the marker is there.
        return MarkerOutcome::MarkerRemoved;
    }
    if (!resetRequested)
        return MarkerOutcome::Nothing;
    SettingsStore store;
    if (store.keyExists(keys::kProgram))
        store.deleteValue(keys::kProgram, QStringLiteral("dlcats"));
    return MarkerOutcome::SettingsReset;
}

// Both pointers may be null; *notice is set whatever the outcome, *error only when false is
// returned. There is no early return, so that lock.endStartUp is reached on success and failure
// alike.
bool openDatabaseAtStart(const QString& dataFolder, InstanceLock& lock, QString* error, QString* notice)
{
    QUORVEL_LOG_SCOPE(lcApp);
    const ProvisionResult provision = provisionDatabase(dataFolder, lock);
    if (notice)
        *notice = provision.notice;
    // A failed compaction is only logged; the database is still opened if provisioning went well.
    if (!provision.compactionError.isEmpty())
        logValue(lcApp, QStringLiteral("not compacted"), provision.compactionError);
    bool opened = false;
    if (!provision.ok) {
        if (error)
            *error = provision.error;
    } else {
        QString reason;
        opened = database::open(provision.databasePath, &reason);
        if (!opened && error)
            *error = databaseTroubleText(provision.databasePath, reason);
    }
    // Before any message box: another copy must not wait on this one's answer.
    lock.endStartUp();
    return opened;
}

} // namespace quorvel

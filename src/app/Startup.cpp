#include "app/Startup.h"

#include "app/LogSinks.h"
#include "app/Logging.h"
#include "platform/SettingsStore.h"
#include "storage/Sql.h"
#include "storage/Template.h"

#include <QDir>
#include <QFile>

namespace quorvel {

StartOptions StartOptionsFor(const QStringList& arguments)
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
        options.log = StartOptions::Log::File;
        options.resetSettings = first == QLatin1String("/x");
    }
    return options;
}

QString LogFilePathIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("_logs/log.sil");
}

void StartLogging(const StartOptions& options, const QString& dataFolder)
{
    switch (options.log) {
    case StartOptions::Log::Off:
        break;
    case StartOptions::Log::Tcp:
        StartTcpLog();
        break;
    case StartOptions::Log::File:
        StartFileLog(LogFilePathIn(dataFolder));
        break;
    }
}

bool CreateDataFolder(const QString& dataFolder)
{
    return QDir().mkpath(dataFolder);
}

MarkerOutcome ClearUpdateMarkerOrReset(const QString& dataFolder, bool resetRequested)
{
    const QString marker = dataFolder + kUpdateMarkerName;
    if (QFile::exists(marker)) {
        if (!QFile::remove(marker))
            LogError(lcApp, QStringLiteral("Cannot delete the update marker ") + marker);
        return MarkerOutcome::MarkerRemoved;
    }
    if (!resetRequested)
        return MarkerOutcome::Nothing;
    SettingsStore store;
    if (store.keyExists(keys::kTallyhawk))
        store.deleteValue(keys::kTallyhawk, QStringLiteral("dlcats"));
    return MarkerOutcome::SettingsReset;
}

QString DatabasePathIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("DB.mdb");
}

bool PrepareDatabase(const QString& dataFolder, QString* error)
{
    QUORVEL_LOG_SCOPE(lcApp);
    const QString path = DatabasePathIn(dataFolder);
    if (!QFile::exists(path) && !WriteResourceToFile(path, kTemplateResource, error))
        return false;
    return Database::Open(path, error);
}

} // namespace quorvel

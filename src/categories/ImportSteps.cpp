/*
 * Supplies the fixed texts of the import steps, chooses the folder that the import works in, and
 * keeps the date of the last download in the settings store. The folder choice rests on really
 * creating a temporary file, not on reading permissions. The date is written and read back as
 * plain text under one key.
 */
#include "categories/ImportSteps.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

namespace quorvel {

namespace {
const QString kWorkFolderName = QStringLiteral("_tmp");
const QString kDownloadDateValue = QStringLiteral("dlcats");
const QString kDownloadDateFormat = QStringLiteral("dd/MM/yyyy");

// Whether a file can be created in the folder (or in the nearest folder above
// it that exists, for one not made yet).
bool writable(const QString& folder)
{
    QString probe = folder;
    // Climbs to the nearest existing folder, stopping at the root: a missing "_tmp" is judged by
    // the folder it would be made in.
    while (!QFileInfo::exists(probe) && !QDir(probe).isRoot())
        probe = QFileInfo(QDir::cleanPath(probe)).path();
    QTemporaryFile file(QDir(probe).filePath(QStringLiteral("probe-XXXXXX")));
    return file.open();
}
} // namespace

QString importStepTitle(int step)
{
    static const QStringList titles = {
        QStringLiteral("Download the latest category feed"), QStringLiteral("Unzip feed file to temp location"),
        QStringLiteral("Prep the new xml data feed"),        QStringLiteral("Insert new data into database"),
        QStringLiteral("Remove old data from database"),     QStringLiteral("Delete zip and temp data"),
        QStringLiteral("Create list of new categories")};
    return step >= 1 && step <= titles.size() ? titles.at(step - 1) : QString();
}

QString elapsedClockText(qint64 elapsedMs)
{
    // 59940 is 60 times 999, so minutes and seconds turn over together: 61000 ms gives minute 1
    // and second 61 % 60 = 1, shown as "1:01".
    const qint64 minutes = (elapsedMs / 59940) % 60;
    const qint64 seconds = (elapsedMs / 999) % 60;
    return QStringLiteral("Time taken - %1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString importWorkFolder(const QString& programFolder, const QString& dataFolder)
{
    const QString inProgram = programFolder + kWorkFolderName;
    // The data folder is the fallback and is not probed itself.
    const QString base = writable(inProgram) ? programFolder : dataFolder;
    return base + kWorkFolderName + QLatin1Char('/');
}

void recordCategoryDownload(const QDate& date)
{
    SettingsStore store;
    store.createKey(keys::kProgram);
    store.writeString(keys::kProgram, kDownloadDateValue, date.toString(kDownloadDateFormat));
}

QString lastCategoryDownload()
{
    return SettingsStore().readString(keys::kProgram, kDownloadDateValue).value_or(QString());
}

} // namespace quorvel

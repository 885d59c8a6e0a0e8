/*
 * Turns a failed database open or write into a text that names the likely cause and, for a failed
 * open, mostly the remedy. lookAtDatabasePlace first gathers the facts about file, folder, disk
 * and size limit; the text functions then decide from that snapshot alone, without touching the
 * disk. The engine's own message is used only when none of those facts explains the failure.
 */
#include "storage/DatabaseTrouble.h"

#include "platform/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

namespace quorvel {

namespace {

QString shown(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Negative amounts show as zero. Units step by 1024 and have no decimals, so 5242880 bytes reads
// as 5 MB. Also used for the file size limit.
QString freeRoom(qint64 bytes)
{
    return QLocale().formattedDataSize(std::max<qint64>(bytes, 0), 0, QLocale::DataSizeTraditionalFormat);
}

} // namespace

DatabasePlace lookAtDatabasePlace(const QString& path)
{
    DatabasePlace place;
    place.path = path;
    const QFileInfo file(path);
    // For a missing file all four answers are false, so the texts below test fileExists before
    // they blame missing rights.
    place.fileExists = file.exists();
    place.isFile = file.isFile();
    place.fileReadable = file.isReadable();
    place.fileWritable = file.isWritable();
    place.fileBytes = file.isFile() ? file.size() : 0;
    place.fileSizeLimit = fileSizeLimit();
    const QFileInfo folder(file.absolutePath());
    place.folderExists = folder.isDir();
    place.folderWritable = folder.isDir() && folder.isWritable();
    // Free space is asked for only through an existing folder; otherwise bytesFree keeps its
    // initial value. The texts take a negative value as unknown, not as a full disk.
    if (place.folderExists) {
        const QStorageInfo disk(folder.absoluteFilePath());
        if (disk.isValid())
            place.bytesFree = disk.bytesAvailable();
    }
    return place;
}

// The first cause that matches wins, so the order of the tests matters: what stands at the path,
// then the folder, then a missing file, then rights, and last the room to grow. A test moved up
// could hide the real cause behind one of its consequences.
QString databaseTroubleText(const DatabasePlace& place, const QString& engineError)
{
    const QString file = shown(place.path);
    const QString folder = shown(QFileInfo(place.path).absolutePath());
    const bool full = place.bytesFree >= 0 && place.bytesFree < kLeastFreeBytes;
    // Comes first because the remedies further down, such as changing rights or freeing room,
    // would not help when a folder occupies the name.
    if (place.fileExists && !place.isFile)
        return QStringLiteral("%1 is not a file but a folder, a pipe or a device, so the database cannot be kept "
                              "there.\n\nMove it elsewhere or rename it, then start the program again.")
            .arg(file);
    // A missing folder implies a missing file, so this has to precede the branch for missing
    // files, which would call the folder read-only.
    if (!place.folderExists)
        return QStringLiteral("The database %1 cannot be made: its folder does not exist and cannot be made (a file "
                              "may stand where one of the folders on its way should be).\n\nRemove what is in the "
                              "way, then start the program again.")
            .arg(file);
    // Exactly kLeastFreeBytes of headroom already counts as limited, while the same amount of free
    // disk space does not count as full. A missing file has size 0, so the limit is then compared
    // with kLeastFreeBytes alone.
    const bool limited = place.fileSizeLimit && place.fileBytes + kLeastFreeBytes >= *place.fileSizeLimit;
    if (!place.fileExists) {
        // Both values go into one arg() call, which fills them in together; with chained calls a
        // "%2" inside the path would be taken for a placeholder.
        if (limited)
            return QStringLiteral("There is no database %1, and a new one cannot be made: the program was started with "
                                  "a limit on the size of the files it may write (%2), too small for a database.\n\n"
                                  "Start the program without that limit (in a shell: ulimit -f unlimited).")
                .arg(file, freeRoom(*place.fileSizeLimit));
        if (!place.folderWritable)
            return QStringLiteral("There is no database %1, and a new one cannot be made: its folder is read-only."
                                  "\n\nMake the folder %2 writable, then start the program again.")
                .arg(file, folder);
        if (full)
            return QStringLiteral("There is no database %1, and a new one cannot be made: the disk is full (%2 "
                                  "free).\n\nFree some room on that disk, then start the program again.")
                .arg(file, freeRoom(place.bytesFree));
        return QStringLiteral("There is no database %1, and a new one cannot be made (%2).").arg(file, engineError);
    }
    // Tested before writing, so a file with neither right gets this text, which asks for both.
    if (!place.fileReadable)
        return QStringLiteral("The database %1 cannot be read: you have no right to read it.\n\nGive yourself the "
                              "right to read and write it, then start the program again. It was left as it is.")
            .arg(file);
    // The folder counts too, since SQLite creates its journal files beside the database. When both
    // are read-only, the file is the one named.
    if (!place.fileWritable || !place.folderWritable)
        return QStringLiteral("The database %1 can only be read, not changed: %2 is read-only.\n\nMake it writable, "
                              "then start the program again. The database was left as it is.")
            .arg(file, !place.fileWritable ? QStringLiteral("the file, or the disk that holds it,")
                                           : QStringLiteral("its folder"));
    if (limited)
        return QStringLiteral("The database %1 cannot grow: the program was started with a limit on the size of the "
                              "files it may write (%2), and the database has reached it.\n\nStart the program "
                              "without that limit (in a shell: ulimit -f unlimited). The database was left as it is.")
            .arg(file, freeRoom(*place.fileSizeLimit));
    if (full)
        return QStringLiteral("The database %1 cannot be changed: the disk that holds it is full (%2 free).\n\nFree "
                              "some room on that disk, then start the program again. The database was left as it is.")
            .arg(file, freeRoom(place.bytesFree));
    return QStringLiteral("The database %1 cannot be opened (%2).\n\nThe database was left as it is.")
        .arg(file, engineError);
}

QString databaseTroubleText(const QString& path, const QString& engineError)
{
    return databaseTroubleText(lookAtDatabasePlace(path), engineError);
}

QString databaseWriteTrouble(const QString& path, const QString& engineError)
{
    return databaseWriteTrouble(lookAtDatabasePlace(path), engineError);
}

// Gives a clause without capital or full stop, to be set into a longer sentence. Unlike the texts
// above, it tests the size limit before the rights.
QString databaseWriteTrouble(const DatabasePlace& place, const QString& engineError)
{
    if (place.fileSizeLimit && place.fileBytes + kLeastFreeBytes >= *place.fileSizeLimit)
        return QStringLiteral("the database has reached the limit on the size of files the program was started with "
                              "(%1)")
            .arg(freeRoom(*place.fileSizeLimit));
    // A missing file reports as not writable, so without the fileExists test it would be called
    // read-only.
    if (place.fileExists && (!place.fileWritable || !place.folderWritable))
        return QStringLiteral("the database is read-only");
    if (place.bytesFree >= 0 && place.bytesFree < kLeastFreeBytes)
        return QStringLiteral("the disk that holds the database is full (%1 free)").arg(freeRoom(place.bytesFree));
    // An empty engine message gets a general wording, so the result is never empty.
    return engineError.isEmpty() ? QStringLiteral("the database refused it") : engineError;
}

} // namespace quorvel

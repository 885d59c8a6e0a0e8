#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// What the file system says about the place of the database.
struct DatabasePlace
{
    QString path; // the database file
    bool fileExists = false;
    bool isFile = false; // a regular file (a link to one counts)
    bool fileReadable = false;
    bool fileWritable = false;
    bool folderExists = false;
    bool folderWritable = false;
    qint64 bytesFree = -1; // on the disk of the folder; -1: not known
    qint64 fileBytes = 0;
    std::optional<qint64> fileSizeLimit; // the largest file this process may write
};

DatabasePlace lookAtDatabasePlace(const QString& path);

// Below this much free room a database that cannot be written or made is
// taken to be on a full disk, and this close to the file-size limit to have
// reached it: opening one writes its log and index files.
inline constexpr qint64 kLeastFreeBytes = 1024 * 1024;

// Why the database cannot be used, in plain words: what stands in the way,
// where, and what the user can do about it. `engineError`, the engine's own
// words, is quoted only when the place explains nothing.
QString databaseTroubleText(const DatabasePlace& place, const QString& engineError);

// The same for the database at `path` as it stands now.
QString databaseTroubleText(const QString& path, const QString& engineError);

// Why a write to the database at `path` failed, in a few words for a notice
// ("the disk that holds the database is full (12 KB free)", "the database is
// read-only", the file-size limit reached); else the engine's own words.
QString databaseWriteTrouble(const DatabasePlace& place, const QString& engineError);
QString databaseWriteTrouble(const QString& path, const QString& engineError);

} // namespace quorvel

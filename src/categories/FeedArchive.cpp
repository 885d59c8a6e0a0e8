#include "categories/FeedArchive.h"

#include "categories/ImportSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <vector>

namespace quorvel {

namespace {

const QString kPartSuffix = QStringLiteral(".part");
constexpr qint64 kChunk = 256 * 1024;

struct Entry
{
    QString name;
    qint64 compressedSize = 0;
};

struct Written
{
    QString part;
    QString target;
};

bool isFolderEntry(const QString& name)
{
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// The entries to write, or an error when any entry is refused. Nothing is
// written before every entry has passed.
QString listEntries(QuaZip& zip, const ArchiveLimits& limits, std::vector<Entry>& entries)
{
    int feedFiles = 0;
    QSet<QString> names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return QStringLiteral("Unreadable entry header");
        const QString& name = info.name;
        if (!IsSafeEntryName(name))
            return QStringLiteral("Entry name leaves the folder: ") + name;
        if (info.isSymbolicLink())
            return QStringLiteral("Entry is a link: ") + name;
        if (info.flags & 1)
            return QStringLiteral("Entry is encrypted: ") + name;
        if (isFolderEntry(name))
            continue;
        const QString key = QDir::cleanPath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).toLower();
        if (QFileInfo(name).fileName().compare(kFeedFileName, Qt::CaseInsensitive) == 0 && ++feedFiles > 1)
            return QStringLiteral("Second feed file: ") + name;
        if (names.contains(key))
            return QStringLiteral("Second entry of the same name: ") + name;
        names.insert(key);
        if (qint64(info.uncompressedSize) > limits.maxEntryBytes)
            return QStringLiteral("Entry too large: ") + name;
        entries.push_back({name, qint64(info.compressedSize)});
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringLiteral("Broken archive (%1)").arg(zip.getZipError());
    return {};
}

// Copies the current entry into `part`, counting what is really read.
QString writeEntry(QuaZip& zip, const Entry& entry, const QString& part, const ArchiveLimits& limits,
                   qint64& total)
{
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read entry %1 (%2)").arg(entry.name).arg(in.getZipError());
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Cannot write %1: %2").arg(part, out.errorString());
    const qint64 ratioCap = entry.compressedSize * limits.maxRatio;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 read = 0;
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunk);
        if (got < 0)
            return QStringLiteral("Broken entry: ") + entry.name;
        if (got == 0)
            break;
        read += got;
        total += got;
        if (read > limits.maxEntryBytes || total > limits.maxTotalBytes)
            return QStringLiteral("Entry expands too far: ") + entry.name;
        if (read > ratioCap)
            return QStringLiteral("Entry compressed more than %1:1: ").arg(limits.maxRatio) + entry.name;
        if (out.write(buffer.constData(), got) != got)
            return QStringLiteral("Cannot write %1: %2").arg(part, out.errorString());
    }
    in.close();
    if (in.getZipError() != UNZ_OK)
        return QStringLiteral("Entry fails its check: ") + entry.name;
    if (!out.flush())
        return QStringLiteral("Cannot write %1: %2").arg(part, out.errorString());
    return {};
}

void removeParts(const std::vector<Written>& written)
{
    for (const Written& w : written)
        QFile::remove(w.part);
}

} // namespace

bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    // Both separators count: the archive may come from either kind of system.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.contains(QLatin1Char(':')))  // drive letters and alternate streams
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

ArchiveExtraction ExtractFeedArchive(const QString& archivePath, const QString& folder,
                                     const ArchiveLimits& limits)
{
    ArchiveExtraction result;
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip)) {
        result.error = QStringLiteral("Not a ZIP archive (%1)").arg(zip.getZipError());
        return result;
    }
    std::vector<Entry> entries;
    result.error = listEntries(zip, limits, entries);
    if (!result.error.isEmpty())
        return result;

    const QDir target(folder);
    std::vector<Written> written;
    qint64 total = 0;
    auto entry = entries.cbegin();
    for (bool more = zip.goToFirstFile(); more && entry != entries.cend(); more = zip.goToNextFile()) {
        if (isFolderEntry(zip.getCurrentFileName()))
            continue;
        const QString relative = QString(entry->name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString path = QDir::cleanPath(target.absoluteFilePath(relative));
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            result.error = QStringLiteral("Cannot place entry: ") + entry->name;
            break;
        }
        written.push_back({path + kPartSuffix, path});
        result.error = writeEntry(zip, *entry, written.back().part, limits, total);
        if (!result.error.isEmpty())
            break;
        ++entry;
    }
    if (!result.error.isEmpty()) {
        removeParts(written);
        return result;
    }
    for (const Written& w : written) {
        QFile::remove(w.target);
        if (!QFile::rename(w.part, w.target)) {
            result.error = QStringLiteral("Cannot put %1 in place").arg(w.target);
            removeParts(written);
            return result;
        }
    }
    result.ok = true;
    return result;
}

} // namespace quorvel

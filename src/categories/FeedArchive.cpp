/*
 * Pulls the one feed file out of a ZIP archive while assuming that the archive may lie about
 * itself. A first pass looks at the entries and picks the feed without writing anything; only then
 * is the target created and the feed copied into it in chunks. The sizes in the entry header serve
 * for an early refusal and for the ratio cap, while the limits are enforced on the bytes really
 * read. Each helper returns a Refusal, whose problem value None means success, and the public
 * function turns it into the result.
 */
#include "categories/FeedArchive.h"

#include "categories/ImportSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace quorvel {

namespace {

constexpr qint64 kChunk = 256 * 1024;

QString forwardSlashes(const QString& name)
{
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool isFolderEntry(const QString& name)
{
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// Any entry named "cats.xml", in whichever folder: two of them make the
// archive ambiguous.
bool namedAsFeed(const QString& name)
{
    return QFileInfo(forwardSlashes(name)).fileName().compare(kFeedFileName, Qt::CaseInsensitive) == 0;
}

// The feed itself: "cats.xml" at the top of the archive.
bool isFeedEntry(const QString& name)
{
    // Cleaning the path lets "./cats.xml" count as top level, while "docs/cats.xml" does not
    // match.
    return QDir::cleanPath(forwardSlashes(name)).compare(kFeedFileName, Qt::CaseInsensitive) == 0;
}

// The most bytes the feed may expand to at the ratio cap. The compressed
// size is what the archive claims (up to 2^64 - 1 in a zip64 entry), so the
// product is formed only where it stays below the ceiling.
qint64 ratioCap(quint64 compressedSize, const ArchiveLimits& limits)
{
    const qint64 ratio = qMax<qint64>(limits.maxRatio, 1);
    // Dividing the ceiling instead of multiplying the size avoids overflow. With the default
    // limits the turning point is 268435456 / 200 = 1342177 bytes: from there on the size ceiling
    // applies, while a feed of 1000 compressed bytes may expand to 200000.
    if (compressedSize >= quint64(limits.maxEntryBytes / ratio))
        return limits.maxEntryBytes;
    return qint64(compressedSize) * ratio;
}

// A refusal, for the log, and what the user is told of it.
struct Refusal
{
    QString error;
    ArchiveProblem problem = ArchiveProblem::None;
};

// Success is told by the problem value and not by the text, so a refusal must never be built with
// None.
Refusal refused(const QString& error, ArchiveProblem problem = ArchiveProblem::Refused)
{
    return {error, problem};
}

// Checks every entry and finds the feed; a refusal when any entry is refused.
Refusal findFeed(QuaZip& zip, const ArchiveLimits& limits, QuaZipFileInfo64& feed)
{
    int named = 0;
    bool found = false;
    // The loop does not stop at the feed: a bad name, a link or a second feed later in the archive
    // must still refuse it whole.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return refused(QStringLiteral("Unreadable entry header"));
        const QString& name = info.name;
        if (!isSafeEntryName(name))
            return refused(QStringLiteral("Entry name leaves the folder: ") + name);
        if (info.isSymbolicLink())
            return refused(QStringLiteral("Entry is a link: ") + name);
        if (isFolderEntry(name))
            continue;
        // Counts matches in any folder, so "cats.xml" together with "docs/cats.xml" is refused,
        // and "docs/cats.xml" alone ends as no feed found.
        if (namedAsFeed(name) && ++named > 1)
            return refused(QStringLiteral("Second feed file: ") + name);
        if (isFeedEntry(name)) {
            feed = info;
            found = true;
        }
    }
    // goToNextFile returns false both at the end of the list and on an error; only the error code
    // tells them apart.
    if (zip.getZipError() != UNZ_OK)
        return refused(QStringLiteral("Broken archive (%1)").arg(zip.getZipError()));
    if (!found)
        return refused(QStringLiteral("No %1 at the top of the archive").arg(kFeedFileName));
    // Bit 0 of a ZIP entry's flags marks it as encrypted.
    if (feed.flags & 1)
        return refused(QStringLiteral("The feed is encrypted"));
    // Saves unpacking a feed that admits to being too large; one that understates its size is
    // caught in copyFeed.
    if (feed.uncompressedSize > quint64(limits.maxEntryBytes))
        return refused(QStringLiteral("The feed is too large"), ArchiveProblem::TooLarge);
    return {};
}

// Copies the current entry into `out`, counting what is really read.
Refusal copyFeed(QuaZip& zip, const QuaZipFileInfo64& feed, QFile& out, const ArchiveLimits& limits)
{
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("Cannot read the feed (%1)").arg(in.getZipError()));
    const qint64 cap = ratioCap(feed.compressedSize, limits);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 read = 0;
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunk);
        if (got < 0)
            return refused(QStringLiteral("Broken feed entry"));
        if (got == 0)
            break;
        read += got;
        // Both limits are tested before the chunk is written, so the file never grows past them.
        // The ceiling comes first, so a feed over both is reported as too large.
        if (read > limits.maxEntryBytes)
            return refused(QStringLiteral("The feed expands too far"), ArchiveProblem::TooLarge);
        if (read > cap)
            return refused(QStringLiteral("The feed is compressed more than %1:1").arg(limits.maxRatio),
                           ArchiveProblem::TooCompressed);
        if (out.write(buffer.constData(), got) != got)
            return refused(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()),
                           ArchiveProblem::CannotWrite);
    }
    // The checksum is compared when the entry is closed, so the error code must be read after
    // close().
    in.close();
    if (in.getZipError() != UNZ_OK)
        return refused(QStringLiteral("The feed fails its check"));
    // Buffered data may fail to reach the disk only now, for example when it is full.
    if (!out.flush())
        return refused(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()),
                       ArchiveProblem::CannotWrite);
    return {};
}

} // namespace

// Refuses ".." only as a whole path part: "a/../b" and "a\..\b" fail, while "a..b.xml" passes.
bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    // Both separators count: the archive may come from either kind of system.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.contains(QLatin1Char(':'))) // drive letters and alternate streams
        return false;
    const QStringList parts = forwardSlashes(name).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

ArchiveExtraction extractFeedFile(QIODevice& archive, const QString& target, const ArchiveLimits& limits)
{
    ArchiveExtraction result;
    QuaZip zip(&archive);
    const auto refuse = [&result](const Refusal& refusal) {
        result.error = refusal.error;
        result.problem = refusal.problem;
        return result;
    };
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(refused(QStringLiteral("Not a ZIP archive (%1)").arg(zip.getZipError())));
    QuaZipFileInfo64 feed;
    const Refusal found = findFeed(zip, limits, feed);
    // Set before the refusal is looked at, so that a feed refused as too large still reports its
    // claimed size. The cap keeps the unsigned value from turning negative.
    result.claimedFeedBytes = qint64(qMin<quint64>(feed.uncompressedSize, quint64(INT64_MAX)));
    if (found.problem != ArchiveProblem::None)
        return refuse(found);
    // findFeed has moved past the feed, so it is selected again, by the exact name stored in the
    // archive.
    if (!zip.setCurrentFile(feed.name, QuaZip::csSensitive))
        return refuse(refused(QStringLiteral("The feed entry cannot be found again")));
    QFile out(target);
    // NewOnly makes an existing target an error, and that file is left untouched.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return refuse(refused(QStringLiteral("Cannot create %1: %2").arg(target, out.errorString()),
                              ArchiveProblem::CannotWrite));
    const Refusal copied = copyFeed(zip, feed, out, limits);
    if (copied.problem != ArchiveProblem::None) {
        // Removes only the partial file created just above.
        out.remove();
        return refuse(copied);
    }
    result.ok = true;
    return result;
}

ArchiveExtraction extractFeedFile(const QString& archivePath, const QString& target, const ArchiveLimits& limits)
{
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        ArchiveExtraction result;
        result.error = QStringLiteral("Cannot read %1: %2").arg(archivePath, archive.errorString());
        result.problem = ArchiveProblem::Refused;
        return result;
    }
    return extractFeedFile(archive, target, limits);
}

} // namespace quorvel

#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

namespace quorvel {

// Limits of an archive from the network.
struct ArchiveLimits
{
    qint64 maxEntryBytes = 256LL * 1024 * 1024; // expanded size of the feed
    qint64 maxRatio = 200; // expanded : compressed
};

// Why an archive was refused, as the user is told.
enum class ArchiveProblem {
    None,
    Refused, // not a ZIP, broken, unsafe names or links, no feed or two
    TooLarge, // the feed expands past the size limit
    TooCompressed, // packed more tightly than a real feed can be: a bomb
    CannotWrite, // the feed could not be written out
};

struct ArchiveExtraction
{
    bool ok = false;
    QString error; // why the archive was refused, for the log
    ArchiveProblem problem = ArchiveProblem::None;
    // What the archive says the feed expands to; 0 when not known.
    qint64 claimedFeedBytes = 0;
};

// Writes the archive's feed, the entry "cats.xml" at its top level (letter
// case aside), to `target`, a file that must not exist yet; no other entry
// is ever written. The archive is treated as hostile: an entry named with
// "..", an absolute or drive path, a link, an encrypted feed, no feed or a
// second entry named "cats.xml", a broken entry, or a feed that expands past
// the limits (counted by the bytes actually read, not the sizes the archive
// claims) refuse it whole, and a refused archive leaves no `target` behind.
ArchiveExtraction extractFeedFile(QIODevice& archive, const QString& target, const ArchiveLimits& limits = {});
ArchiveExtraction extractFeedFile(const QString& archivePath, const QString& target, const ArchiveLimits& limits = {});

// Whether a ZIP entry name stays inside the folder it is extracted to.
bool isSafeEntryName(const QString& name);

} // namespace quorvel

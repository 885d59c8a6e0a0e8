#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

// Limits of an archive from the network.
struct ArchiveLimits
{
    qint64 maxEntryBytes = 256LL * 1024 * 1024;  // expanded size of one entry
    qint64 maxTotalBytes = 512LL * 1024 * 1024;  // expanded size of all entries
    qint64 maxRatio = 200;                        // expanded : compressed
};

struct ArchiveExtraction
{
    bool ok = false;
    QString error;  // why the archive was refused, for the log
};

// Extracts every entry of the ZIP archive into `folder`, walking the entries
// one by one. The archive is treated as hostile: an entry named with "..", an
// absolute or drive path, a link, a second "cats.xml", an encrypted or broken
// entry, or one that expands past the limits (counted by the bytes actually
// read, not the sizes the archive claims) refuses the whole archive. A
// refused archive leaves nothing behind and changes no file already in
// `folder`: entries are written beside their targets and only put in place
// once all of them have been read.
ArchiveExtraction ExtractFeedArchive(const QString& archivePath, const QString& folder,
                                     const ArchiveLimits& limits = {});

// Whether a ZIP entry name stays inside the folder it is extracted to.
bool IsSafeEntryName(const QString& name);

} // namespace quorvel

#include "platform/CodePages.h"

#include <QFile>
#include <QList>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace quorvel {

#ifdef Q_OS_LINUX
namespace {

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    bool readOnlyPrivate = false; // "r-xp" or "r--p"
    bool named = false;
    // Kilobytes of pages copied away from the file (written); -1 unknown.
    qint64 changedKb = -1;
};

// The mappings of this process from /proc/self/smaps: per mapping a line
// "start-end perms offset dev inode path", then lines "Field: value kB".
std::vector<Mapping> readMappings(const QByteArray& fileNamePart)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    // Some thousand mappings of a few hundred bytes each; read whole before
    // any mapping changes.
    constexpr qint64 kSmapsCap = 32 * 1024 * 1024;
    const QByteArray text = smaps.read(kSmapsCap);
    std::vector<Mapping> mappings;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.constFirst().endsWith(':')) {
            if (!mappings.empty() && fields.constFirst() == "Anonymous:") {
                bool ok = false;
                const qint64 kb = fields.value(1).toLongLong(&ok);
                mappings.back().changedKb = ok ? kb : -1;
            }
            continue;
        }
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool startOk = false;
        bool endOk = false;
        Mapping mapping;
        mapping.start = range.value(0).toULongLong(&startOk, 16);
        mapping.end = range.value(1).toULongLong(&endOk, 16);
        if (!startOk || !endOk || mapping.end <= mapping.start)
            continue;
        mapping.readOnlyPrivate = fields.at(1) == "r-xp" || fields.at(1) == "r--p";
        mapping.named = fields.size() >= 6 && fields.at(5).contains(fileNamePart);
        mappings.push_back(mapping);
    }
    return mappings;
}

} // namespace
#endif

int trimCodePages(const QString& fileNamePart)
{
#ifdef Q_OS_LINUX
    if (fileNamePart.isEmpty())
        return 0;
    int trimmed = 0;
    for (const Mapping& mapping : readMappings(fileNamePart.toLocal8Bit())) {
        // Not writable now and no page copied for a write: every resident
        // page is the file's own, and reads back the same.
        if (!mapping.named || !mapping.readOnlyPrivate || mapping.changedKb != 0)
            continue;
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
            ++trimmed;
    }
    return trimmed;
#else
    Q_UNUSED(fileNamePart);
    return 0;
#endif
}

} // namespace quorvel

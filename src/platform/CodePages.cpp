#include "platform/CodePages.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace quorvel {

int TrimCodePages(const QString& fileNamePart)
{
#ifdef Q_OS_LINUX
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly) || fileNamePart.isEmpty())
        return 0;
    // A line: "start-end perms offset dev inode path"; the list is a few
    // hundred lines, read whole before any mapping changes.
    constexpr qint64 kMapsCap = 4 * 1024 * 1024;
    const QByteArray text = maps.read(kMapsCap);
    const QByteArray part = fileNamePart.toLocal8Bit();
    int trimmed = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "r-xp" || !fields.at(5).contains(part))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool startOk = false;
        bool endOk = false;
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        if (!startOk || !endOk || end <= start)
            continue;
        // Private code is never written, so dropping it loses nothing: the
        // next run of it reads the same bytes from the file again.
        if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            ++trimmed;
    }
    return trimmed;
#else
    Q_UNUSED(fileNamePart);
    return 0;
#endif
}

} // namespace quorvel

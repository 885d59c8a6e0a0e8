/*
 * Reads a small secret file in full or gives a reason why not; the checks go from existence
 * through permissions to size, and each failure sets the error and returns nothing.
 */
#include "PrivateFile.h"

#include <QFile>

namespace quorvel::service {

std::optional<QByteArray> readPrivateFile(const QString& path, const QString& what, qint64 cap, QString* error)
{
    QFile source(path);
    const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!source.exists()) {
        *error = QStringLiteral("the %1 %2 does not exist").arg(what, path);
        return std::nullopt;
    }
    // One shared bit is enough to refuse: mode 0640 fails, while 0600 and 0400 pass.
    if (source.permissions() & shared) {
        *error = QStringLiteral("the %1 %2 may be read by others; make it readable by its owner alone (chmod 600)")
                     .arg(what, path);
        return std::nullopt;
    }
    if (!source.open(QIODevice::ReadOnly) || source.size() > cap) {
        *error = QStringLiteral("the %1 %2 cannot be read").arg(what, path);
        return std::nullopt;
    }
    // Read no further than the cap even if the file grew since it was measured.
    const QByteArray bytes = source.read(cap + 1);
    // The read asked for one byte more than allowed, so a result longer than the cap shows growth.
    if (bytes.size() > cap) {
        *error = QStringLiteral("the %1 %2 cannot be read").arg(what, path);
        return std::nullopt;
    }
    return bytes;
}

} // namespace quorvel::service

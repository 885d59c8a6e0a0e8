/*
 * Copies a resource into a file through QSaveFile, which leaves an existing file untouched until
 * commit() replaces it.
 */
#include "storage/Template.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace quorvel {

bool writeResourceToFile(const QString& path, const QString& resource, QString* error)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Resource %1 not found").arg(resource);
        // True here means only that a file is there: one from earlier counts too, even though
        // *error is set.
        return QFile::exists(path);
    }
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) != source.size() || !target.commit()) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), target.errorString());
    }
    return QFile::exists(path);
}

} // namespace quorvel

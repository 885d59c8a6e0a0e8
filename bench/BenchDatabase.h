#pragma once
// The program's empty database in a benchmark's folder, open as the
// program's database.
#include "storage/Database.h"
#include "storage/Template.h"

#include <QDir>
#include <cstdio>

namespace quorvel::bench {

// False (with a message on standard error) when it cannot be made.
inline bool openTemplateDatabase(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("DB.mdb"));
    QString error;
    if (writeResourceToFile(path, kTemplateResource, &error) && database::open(path, &error))
        return true;
    std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
    return false;
}

} // namespace quorvel::bench

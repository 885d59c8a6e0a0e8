/*
 * Joins without adding a separator, so dataFolder must end in a slash.
 */
#include "platform/DataFolderFiles.h"

namespace quorvel {

QString logFilePathIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("_logs/log.sil");
}

} // namespace quorvel

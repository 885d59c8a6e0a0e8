/*
 * Picks a socket name that stays the same for one data folder, so that copies of the program
 * sharing the folder meet on it. The two-argument form chooses between the path in the folder and
 * a hashed name.
 */
#include "platform/LocalSocketName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace quorvel {

namespace {
// A socket address holds at most 108 bytes with its closing NUL on Linux
// (104 on some systems).
constexpr qsizetype kLongestSocketPath = 103;

QString hashedName(const QString& dataFolder)
{
    // cleanPath makes "/a/b/" and "/a/b" hash alike.
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("quorvel-alert-") + QString::fromLatin1(digest.toHex().left(16));
}
} // namespace

QString instanceSocketName(const QString& dataFolder, const QString& runtimeFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(runtimeFolder);
    return hashedName(dataFolder);
#else
    const QString beside = QDir(dataFolder).absoluteFilePath(QStringLiteral("instance.socket"));
    // The limit counts encoded bytes, not characters: a path of 103 bytes is kept, one of 104 gets
    // the hashed name.
    if (beside.toLocal8Bit().size() <= kLongestSocketPath)
        return beside;
    return QDir(runtimeFolder.isEmpty() ? QDir::tempPath() : runtimeFolder).absoluteFilePath(hashedName(dataFolder));
#endif
}

QString instanceSocketName(const QString& dataFolder)
{
    return instanceSocketName(dataFolder, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

} // namespace quorvel

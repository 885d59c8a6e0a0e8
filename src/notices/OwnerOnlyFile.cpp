#include "notices/OwnerOnlyFile.h"

#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quorvel {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool writeOwnerOnlyFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The temporary file gets the rights before any byte of the text.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly)) {
        logError(lcApp, QStringLiteral("Cannot write %1 owner-only").arg(QFileInfo(path).fileName()));
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

QString readOwnerOnlyFile(const QString& path, qint64 cap)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kOwnerOnly);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(cap));
}

} // namespace quorvel

/*
 * Creates the folder tree under the temporary folder before pointing the environment at it, so
 * that each variable names a folder that exists.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

namespace quorvel::test {

TempHome::TempHome()
{
    const QString home = m_dir.path();
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral(".local/share"));
    QDir(home).mkpath(QStringLiteral(".cache"));
    QDir(home).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone, hence mode 0700.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toLocal8Bit());
}

QString TempHome::dataFolder() const
{
    // Must match the folder the program derives from XDG_DATA_HOME. This only builds the path and
    // does not create the folder.
    return m_dir.path() + QStringLiteral("/.local/share/Quorvel/QuorvelAlert/");
}

} // namespace quorvel::test

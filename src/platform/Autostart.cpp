/*
 * Registers the program to start at login, as a Run value on Windows and as a .desktop file
 * elsewhere. Each platform branch has its own set of functions, and within it they all address the
 * one entry, so enabling again overwrites rather than adds. Whether autostart is on is judged by
 * the presence of that entry, not by its contents.
 */
#include "platform/Autostart.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorvel::autostart {

namespace {
const QString kRunValue = QStringLiteral("Quorvel");
}

QString commandLineFor(const QString& programPath)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\"  -minimize");
}

QString desktopExecFor(const QString& programPath)
{
    // Inside a quoted argument, backslash, quote, backquote and dollar are
    // escaped with a backslash, and that backslash is itself escaped by the
    // string rule of desktop entries; a percent sign is doubled.
    QString escaped;
    // The path /opt/a$b comes out as /opt/a\\$b, and /opt/50%/q as /opt/50%%/q.
    for (const QChar c : programPath) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            escaped += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('%'))
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QStringLiteral("\"  -minimize");
}

#ifdef Q_OS_WIN

QString entryPath()
{
    return QStringLiteral("HKCU\\") + keys::kRun + QLatin1Char('\\') + kRunValue;
}

bool isEnabled()
{
    return SettingsStore().valueExists(keys::kRun, kRunValue);
}

bool enable(const QString& programPath)
{
    // The result comes from looking the value up again, not from the write itself.
    SettingsStore().writeString(keys::kRun, kRunValue, commandLineFor(programPath));
    return isEnabled();
}

void disable()
{
    SettingsStore().deleteValue(keys::kRun, kRunValue);
}

#else

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/quorvel-alert.desktop");
}

bool isEnabled()
{
    return QFile::exists(entryPath());
}

bool enable(const QString& programPath)
{
    // The autostart folder may not exist yet, and QSaveFile does not create folders.
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    // QSaveFile writes to a temporary file that commit() moves into place, so a failed write
    // leaves an earlier entry as it was.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quorvel Alert\n"
                                         "Exec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(desktopExecFor(programPath));
    file.write(entry.toUtf8());
    return file.commit();
}

void disable()
{
    // With no entry there, remove() just returns false, which is ignored.
    QFile::remove(entryPath());
}

#endif

} // namespace quorvel::autostart

/*
 * Turns starting with the desktop session on and off by keeping one entry: a value under the Run
 * key on Windows, a desktop file in the autostart folder elsewhere. IsEnabled asks only whether
 * the entry exists, not which program it names.
 */
#include "platform/Autostart.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorvel::Autostart {

namespace {
const QString kRunValue = QStringLiteral("Quorvel");
}

QString CommandLineFor(const QString& programPath)
{
    // The quotes keep a path with spaces together as one argument.
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\"  -minimize");
}

QString DesktopExecFor(const QString& programPath)
{
    // Inside a quoted argument, backslash, quote, backquote and dollar are
    // escaped with a backslash, and that backslash is itself escaped by the
    // string rule of desktop entries; a percent sign is doubled.
    QString escaped;
    // For example, /opt/a$b is written with two backslashes before the dollar. Reading the string
    // leaves one, and undoing the quoting leaves the plain dollar. A backslash takes four for the
    // same reason.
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

QString EntryPath()
{
    return QStringLiteral("HKCU\\") + keys::kRun + QLatin1Char('\\') + kRunValue;
}

bool IsEnabled()
{
    return SettingsStore().valueExists(keys::kRun, kRunValue);
}

bool Enable(const QString& programPath)
{
    SettingsStore().writeString(keys::kRun, kRunValue, CommandLineFor(programPath));
    return IsEnabled();
}

void Disable()
{
    SettingsStore().deleteValue(keys::kRun, kRunValue);
}

#else

QString EntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/quorvel-alert.desktop");
}

bool IsEnabled()
{
    return QFile::exists(EntryPath());
}

bool Enable(const QString& programPath)
{
    // The autostart folder may not exist yet, and QSaveFile does not create it.
    QDir().mkpath(QFileInfo(EntryPath()).absolutePath());
    QSaveFile file(EntryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Text put in by arg is not searched again, so the doubled percent signs of the path stay as
    // they are.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quorvel Alert\n"
                                         "Exec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopExecFor(programPath));
    file.write(entry.toUtf8());
    // Only now does the new entry replace an earlier one, so a failed write leaves that one whole.
    return file.commit();
}

void Disable()
{
    QFile::remove(EntryPath());
}

#endif

} // namespace quorvel::Autostart

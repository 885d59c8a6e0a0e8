#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// The per-user settings store that stands in for the registry's current-user
// hive. Key paths are written as in the registry ("Software\Quorvel\Tallyhawk")
// and compared without regard to case; value names too. 32-bit integers and
// strings are kept apart: reading one kind never answers a value of the other.
//
// On Linux the store is one INI file under the user's config folder; the folder
// can be moved for tests with setLocation().
class SettingsStore
{
public:
    SettingsStore();

    // Where the store keeps its file; default is the user's config folder.
    static void setLocation(const QString& folder);
    static QString filePath();

    bool keyExists(const QString& keyPath) const;
    bool valueExists(const QString& keyPath, const QString& valueName) const;

    std::optional<QString> readString(const QString& keyPath, const QString& valueName) const;
    std::optional<qint32> readInteger(const QString& keyPath, const QString& valueName) const;

    void writeString(const QString& keyPath, const QString& valueName, const QString& value);
    void writeInteger(const QString& keyPath, const QString& valueName, qint32 value);
    void createKey(const QString& keyPath);

    // Returns whether the value existed.
    bool deleteValue(const QString& keyPath, const QString& valueName);
};

// The keys the program uses.
namespace keys {
inline const QString kProgram = QStringLiteral("Software\\Quorvel\\Tallyhawk");
inline const QString kProxy = QStringLiteral("Software\\QuorVel\\proxy");
inline const QString kRun = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
} // namespace keys

} // namespace quorvel

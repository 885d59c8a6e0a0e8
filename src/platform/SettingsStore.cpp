/*
 * Keeps registry-style keys and values as entries of one INI file. Each read or change holds one
 * process-wide mutex, maps key path and value name to an entry, and opens the store anew. Reads
 * use a plain QSettings; changes go through WritableStore, which syncs the file and narrows its
 * permissions before the mutex is released. A key's existence is a marker entry of its own, so a
 * key can exist without any value.
 */
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace quorvel {

namespace {

// The tag in front of a stored value tells its kind: writeInteger of 5 stores "dword:5", which
// readString refuses, while the string "5" is stored as "sz:5".
const QString kStringTag = QStringLiteral("sz:");
const QString kIntegerTag = QStringLiteral("dword:");

QMutex& storeMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty means no override: filePath then uses the config folder.
QString& locationOverride()
{
    static QString folder;
    return folder;
}

// "Software\Quorvel\Tallyhawk\" -> "software/quorvel/tallyhawk"
QString groupOf(const QString& keyPath)
{
    // Lower case makes differently spelled paths share a group: "Software\QuorVel\proxy" and
    // "software\quorvel\proxy" both give "software/quorvel/proxy".
    QString group = keyPath.toLower();
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.endsWith(QLatin1Char('/')))
        group.chop(1);
    while (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    return group;
}

// Percent-encoding keeps a value name to one path segment: "A/B" under "Software\X" becomes
// "software/x/a%2Fb", not an entry in a subgroup.
QString keyOf(const QString& keyPath, const QString& valueName)
{
    // A value name may hold characters QSettings treats as separators.
    return groupOf(keyPath) + QLatin1Char('/') + QString::fromLatin1(valueName.toLower().toUtf8().toPercentEncoding());
}

// The entry whose presence means that the key exists; keyExists tests only this one.
QString markerOf(const QString& keyPath)
{
    return groupOf(keyPath) + QStringLiteral("/.key");
}

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(SettingsStore::filePath(), QSettings::IniFormat);
}

// The store may hold a forward command with a token among its arguments:
// only its owner may read it. Made owner-only before the first write, and
// kept so after each (a store written by an older version included).
void keepOwnerOnly(const QString& path)
{
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The store opened for a change: written and owner-only when it goes.
class WritableStore
{
public:
    WritableStore() : m_path(SettingsStore::filePath())
    {
        keepOwnerOnly(m_path);
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }
    ~WritableStore()
    {
        // Synced here rather than left to the QSettings destructor, which runs after this body:
        // the permissions must be set once the file has been written.
        m_settings->sync();
        keepOwnerOnly(m_path);
    }
    WritableStore(const WritableStore&) = delete;
    WritableStore& operator=(const WritableStore&) = delete;
    QSettings* operator->() const { return m_settings.get(); }

private:
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

// The stored text with its tag, or nullopt when there is no such entry. Callers must hold the
// mutex.
std::optional<QString> rawValue(const QString& keyPath, const QString& valueName)
{
    const auto store = openStore();
    const QVariant value = store->value(keyOf(keyPath, valueName));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

SettingsStore::SettingsStore() = default;

void SettingsStore::setLocation(const QString& folder)
{
    QMutexLocker lock(&storeMutex());
    locationOverride() = folder;
}

// Takes no lock itself: the other methods reach it with the mutex held, and as QMutex is not
// recursive, locking here would deadlock them. The folder is made on each call, so the file can be
// created right away.
QString SettingsStore::filePath()
{
    QString folder = locationOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvel");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.ini");
}

bool SettingsStore::keyExists(const QString& keyPath) const
{
    QMutexLocker lock(&storeMutex());
    return openStore()->contains(markerOf(keyPath));
}

bool SettingsStore::valueExists(const QString& keyPath, const QString& valueName) const
{
    QMutexLocker lock(&storeMutex());
    return rawValue(keyPath, valueName).has_value();
}

std::optional<QString> SettingsStore::readString(const QString& keyPath, const QString& valueName) const
{
    QMutexLocker lock(&storeMutex());
    const auto raw = rawValue(keyPath, valueName);
    if (!raw || !raw->startsWith(kStringTag))
        return std::nullopt;
    // A stored empty string comes back as an empty string, not as nullopt, since its tag is still
    // there.
    return raw->mid(kStringTag.size());
}

std::optional<qint32> SettingsStore::readInteger(const QString& keyPath, const QString& valueName) const
{
    QMutexLocker lock(&storeMutex());
    const auto raw = rawValue(keyPath, valueName);
    if (!raw || !raw->startsWith(kIntegerTag))
        return std::nullopt;
    bool ok = false;
    // Text after the tag that is no number or does not fit 32 bits, such as "dword:4294967296",
    // reads as no value.
    const qint32 value = raw->mid(kIntegerTag.size()).toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

void SettingsStore::writeString(const QString& keyPath, const QString& valueName, const QString& value)
{
    QMutexLocker lock(&storeMutex());
    // Declared after the lock, so it is destroyed first: the sync and the permissions are done
    // while the mutex is still held.
    const WritableStore store;
    store->setValue(markerOf(keyPath), true);
    store->setValue(keyOf(keyPath, valueName), kStringTag + value);
}

void SettingsStore::writeInteger(const QString& keyPath, const QString& valueName, qint32 value)
{
    QMutexLocker lock(&storeMutex());
    const WritableStore store;
    store->setValue(markerOf(keyPath), true);
    store->setValue(keyOf(keyPath, valueName), kIntegerTag + QString::number(value));
}

void SettingsStore::createKey(const QString& keyPath)
{
    QMutexLocker lock(&storeMutex());
    const WritableStore store;
    store->setValue(markerOf(keyPath), true);
}

// The key's marker stays, so keyExists remains true after its last value is gone.
bool SettingsStore::deleteValue(const QString& keyPath, const QString& valueName)
{
    QMutexLocker lock(&storeMutex());
    const WritableStore store;
    const QString key = keyOf(keyPath, valueName);
    if (!store->contains(key))
        return false;
    store->remove(key);
    return true;
}

} // namespace quorvel

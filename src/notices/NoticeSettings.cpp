/*
 * Loads the global notice settings from the settings store and writes them back, one stored value
 * per field, with the forward address kept apart in its own file. Loading starts from the struct's
 * defaults and checks what it reads, so a missing or out-of-range number or an unreadable time
 * still ends in a usable setting. Saving applies the same time limit range and the same trimming,
 * so both directions agree on what a valid value is.
 */
#include "notices/NoticeSettings.h"

#include "notices/OwnerOnlyFile.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <algorithm>

namespace quorvel {

namespace {

const QString kKey = keys::kProgram + QStringLiteral("\\Notices");
const QString kRich = QStringLiteral("RichNotice");
const QString kTarget = QStringLiteral("ShowOn");
const QString kQuiet = QStringLiteral("QuietHours");
const QString kQuietFrom = QStringLiteral("QuietFrom");
const QString kQuietTo = QStringLiteral("QuietTo");
const QString kToAddress = QStringLiteral("ForwardToAddress");
const QString kToCommand = QStringLiteral("ForwardToCommand");
const QString kCommand = QStringLiteral("ForwardCommand");
const QString kFormat = QStringLiteral("ForwardFormat");
const QString kTimeLimit = QStringLiteral("ForwardTimeLimit");
const QString kTimeFormat = QStringLiteral("HH:mm");

constexpr int kMinTimeLimit = 1;
constexpr int kMaxTimeLimit = 120;
// An address longer than this is no address a user typed.
constexpr qint64 kAddressFileCap = 8 * 1024;

// Text that is absent or does not parse as HH:mm gives the fallback: "25:00" makes an invalid
// QTime, so the default stays.
QTime timeOr(const std::optional<QString>& text, QTime fallback)
{
    const QTime time = text ? QTime::fromString(*text, kTimeFormat) : QTime();
    return time.isValid() ? time : fallback;
}

} // namespace

QString forwardAddressFile()
{
    return QFileInfo(SettingsStore::filePath()).absolutePath() + QStringLiteral("/forward-address");
}

NoticeSettings NoticeSettings::load()
{
    const SettingsStore store;
    NoticeSettings settings;
    const auto flag = [&](const QString& name, bool fallback) {
        return store.readInteger(kKey, name).value_or(fallback ? 1 : 0) != 0;
    };
    settings.richNotice = flag(kRich, settings.richNotice);
    const qint32 target = store.readInteger(kKey, kTarget).value_or(0);
    // The range is checked before the cast because a stored 3 or -1 would otherwise become a value
    // no enumerator names; such a number keeps the default. The bound is the last enumerator, so
    // one added after Both has to move it.
    if (target >= 0 && target <= static_cast<qint32>(NoticeTarget::Both))
        settings.target = static_cast<NoticeTarget>(target);
    settings.quietHours = flag(kQuiet, settings.quietHours);
    settings.quietFrom = timeOr(store.readString(kKey, kQuietFrom), settings.quietFrom);
    settings.quietTo = timeOr(store.readString(kKey, kQuietTo), settings.quietTo);
    settings.forwardToAddress = flag(kToAddress, settings.forwardToAddress);
    settings.forwardToCommand = flag(kToCommand, settings.forwardToCommand);
    const qint32 format = store.readInteger(kKey, kFormat).value_or(0);
    if (format >= 0 && format <= static_cast<qint32>(ForwardFormat::Discord))
        settings.forwardFormat = static_cast<ForwardFormat>(format);
    settings.forwardCommand = store.readString(kKey, kCommand).value_or(QString());
    // An absent limit stays at 10 seconds, a stored 0 becomes 1 and a stored 500 becomes 120.
    settings.forwardTimeLimitSeconds = std::clamp(
        store.readInteger(kKey, kTimeLimit).value_or(settings.forwardTimeLimitSeconds), kMinTimeLimit, kMaxTimeLimit);
    settings.forwardAddress = readOwnerOnlyFile(forwardAddressFile(), kAddressFileCap).trimmed();
    return settings;
}

// The values of the store are written before the address file, so a false result does not mean
// that the other settings were left as they were.
bool NoticeSettings::save() const
{
    SettingsStore store;
    store.writeInteger(kKey, kRich, richNotice ? 1 : 0);
    store.writeInteger(kKey, kTarget, static_cast<qint32>(target));
    store.writeInteger(kKey, kQuiet, quietHours ? 1 : 0);
    store.writeString(kKey, kQuietFrom, quietFrom.toString(kTimeFormat));
    store.writeString(kKey, kQuietTo, quietTo.toString(kTimeFormat));
    store.writeInteger(kKey, kToAddress, forwardToAddress ? 1 : 0);
    store.writeInteger(kKey, kToCommand, forwardToCommand ? 1 : 0);
    store.writeInteger(kKey, kFormat, static_cast<qint32>(forwardFormat));
    store.writeString(kKey, kCommand, forwardCommand);
    store.writeInteger(kKey, kTimeLimit, std::clamp(forwardTimeLimitSeconds, kMinTimeLimit, kMaxTimeLimit));
    return writeOwnerOnlyFile(forwardAddressFile(), forwardAddress.trimmed());
}

} // namespace quorvel

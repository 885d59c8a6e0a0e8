/*
 * Keeps one flag per alert in the settings store, under a value name made from the alert's id,
 * such as alert12 for id 12.
 */
#include "alerts/PriceDropOption.h"

#include "platform/SettingsStore.h"

namespace quorvel {

namespace {

const QString kKey = keys::kProgram + QStringLiteral("\\Notices\\PriceDrops");

QString valueName(qint32 alertId)
{
    return QStringLiteral("alert") + QString::number(alertId);
}

} // namespace

bool priceDropsOn(qint32 alertId)
{
    return SettingsStore().readInteger(kKey, valueName(alertId)).value_or(0) != 0;
}

void setPriceDropsOn(qint32 alertId, bool on)
{
    SettingsStore store;
    // Off is stored by removing the value, which priceDropsOn reads as 0.
    if (on)
        store.writeInteger(kKey, valueName(alertId), 1);
    else
        store.deleteValue(kKey, valueName(alertId));
}

} // namespace quorvel

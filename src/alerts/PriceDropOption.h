#pragma once

#include <QtGlobal>

namespace quorvel {

// Whether an alert tells price drops of items it has already seen. Kept in
// the settings store beside the alert's record (which keeps its columns);
// off unless set.
bool priceDropsOn(qint32 alertId);
void setPriceDropsOn(qint32 alertId, bool on);

} // namespace quorvel

#pragma once

#include <QtGlobal>

namespace quorvel {

// Deletes an alert with everything kept for it: its record, its results,
// the prices its price drops compare with, its filters, the details and
// watched auctions of its lots, and its notice settings, so that
// nothing of it lingers or turns up again. The rows go in one transaction:
// all of them or, when the database refuses, none (false, logged).
bool deleteAlert(qint32 alertId);

} // namespace quorvel

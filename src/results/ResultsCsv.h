#pragma once

#include "results/ResultsQuery.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

namespace quorvel {

// Records as CSV text (RFC 4180): UTF-8, records ended by CR LF, a field in
// double quotes when it holds a comma, a double quote, CR or LF, with its
// double quotes doubled.
QByteArray csvText(const QList<QStringList>& records);

// A field from outside that a spreadsheet would run as a formula gets a
// leading apostrophe, which keeps it text: one that begins with a control
// character (tab, CR, LF), or whose first character after any blanks is =, +,
// -, @ or one of their full-width or small forms.
QString spreadsheetSafe(const QString& field);

// The results in the order given, for a spreadsheet: a header record, then
// per row the item id, title, bid count, current and buy-now price as plain
// numbers, their currency, the start and end time as ISO 8601 UTC date-times
// and the link the grid opens for the item; then, when any row has them (an
// alert that keeps the lots' details), the seller, feedback, place,
// condition, shipping cost and relist mark.
QList<QStringList> resultsCsvRecords(const std::vector<ResultRow>& rows);

} // namespace quorvel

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
QByteArray CsvText(const QList<QStringList>& records);

// A field from outside that a spreadsheet would run as a formula (it begins
// with =, +, -, @, a tab or CR) gets a leading apostrophe, which keeps it text.
QString SpreadsheetSafe(const QString& field);

// The results as the grid shows them, in the order given: a header record,
// then per row the item id, title, bid count, current price, buy-now price,
// elapsed time (headed "Started" for Buy It Now, else "Ending") and the link
// the grid opens for the item.
QList<QStringList> ResultsCsvRecords(const std::vector<ResultRow>& rows, bool buyItNow);

} // namespace quorvel

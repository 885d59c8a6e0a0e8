#pragma once

#include <QString>

namespace quorvel {

struct SalvageReport
{
    int alerts = 0; // rows of `alerts` saved
    int results = 0; // rows of `auctions` saved
    QString error; // set when the fresh database could not be written at all
};

// Copies what can still be read of the damaged database `damaged` into
// `fresh`, a closed database with the program's empty tables: the alerts
// first, then the results, row by row with their ids, skipping what cannot
// be read. Past a damaged stretch the reading resumes at the next readable
// row. `damaged` is only read.
SalvageReport salvageDatabase(const QString& damaged, const QString& fresh);

} // namespace quorvel

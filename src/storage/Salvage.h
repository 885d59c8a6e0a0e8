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
// be read. First what the engine reads (past a damaged stretch the reading
// resumes at the next readable row), then what the file's pages still hold
// where the engine cannot go (PageSalvage): a file cut short, its header or
// schema gone, a tree whose upper pages are lost. `damaged` is only read.
SalvageReport salvageDatabase(const QString& damaged, const QString& fresh);

} // namespace quorvel

#pragma once

#include <QString>

namespace quorvel {

// Lets go of the resident pages of this process's mappings of every file
// whose path contains `fileNamePart` that hold only what the file holds: its
// program code and the read-only tables the loader left unchanged. This is
// what the system does to an idle program when memory runs short: the pages
// stay mapped and come back from the file (or the file cache) when read
// again. A mapping with any page changed since it was mapped (relocated
// tables, data) is left alone, so nothing is lost.
// Returns the number of mappings trimmed; 0 where the system offers no way.
int trimCodePages(const QString& fileNamePart);

} // namespace quorvel

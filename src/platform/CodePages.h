#pragma once

#include <QString>

namespace quorvel {

// Lets go of the resident pages of this process's program-code mappings of
// every file whose path contains `fileNamePart`, as the system does to an
// idle program when memory runs short: the code stays mapped and comes back
// from the file (or the file cache) as it runs again. Only mappings that are
// executable and not writable are touched, so no changed page is lost.
// Returns the number of mappings trimmed; 0 where the system offers no way.
int TrimCodePages(const QString& fileNamePart);

} // namespace quorvel

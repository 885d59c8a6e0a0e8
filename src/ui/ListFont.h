#pragma once

#include <QFont>

namespace quorvel {

// The face of the program's lists and grids: Tahoma 11 pixels high. Where
// Tahoma is missing a face of about its width stands in, since the columns
// are measured for it and a wider face cuts statuses, prices and times short.
QFont listFont();

} // namespace quorvel

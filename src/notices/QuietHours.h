#pragma once

#include <QTime>

namespace quorvel {

// Whether `at` lies inside the quiet period from `from` (included) to `to`
// (not included). A period whose end comes before its start spans midnight;
// one that starts where it ends is empty.
bool insideQuietPeriod(QTime from, QTime to, QTime at);

} // namespace quorvel

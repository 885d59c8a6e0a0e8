#pragma once

#include <QDateTime>
#include <QTime>

namespace quorvel {

// Whether `at` lies inside a quiet period from `from` (included) to `to`
// (not included) on the clock of `at`'s zone. A period whose end comes before
// its start spans midnight; one that starts where it ends is empty. A period
// ends the first time the clock reads `to`: on the night the clocks go back,
// the hour that comes twice does not start it again.
bool insideQuietPeriod(QTime from, QTime to, const QDateTime& at);

} // namespace quorvel

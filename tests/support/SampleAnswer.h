#pragma once

#include <QString>

namespace quorvel::test {

// A result answer of the search service with `count` items whose ids run
// from firstId upwards, all listed a day before the Timestamp and ending a
// day after it; bid counts and prices vary with `variant`, so a second
// answer refreshes what the first stored.
QString sampleAnswer(int count, qint64 firstId, int variant = 0);

} // namespace quorvel::test

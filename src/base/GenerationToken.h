#pragma once

#include <QString>

namespace quorvel {

// A 12-character token: for each character, letter or digit with equal
// chance, then "A".."Z" or "0".."9" uniformly. Marks the rows one run writes.
QString generationToken();

} // namespace quorvel

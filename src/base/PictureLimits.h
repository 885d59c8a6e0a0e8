#pragma once

#include <QtGlobal>

namespace quorvel {

// More than any listing's picture: a picture whose header claims more
// pixels is refused without being decoded, wherever the program shows one.
inline constexpr qint64 kMostPicturePixels = 4096LL * 4096;

} // namespace quorvel

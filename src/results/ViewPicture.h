#pragma once

#include "base/PictureLimits.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// The results page shows its pictures in boxes of 64 px: a picture up to
// kKeptPictureSide a side (a gallery thumbnail) goes to the view as it came,
// a larger one is scaled down to fit kViewPictureSide, twice the box for
// screens of two device pixels to one.
inline constexpr int kKeptPictureSide = 256;
inline constexpr int kViewPictureSide = 128;

// A fetched picture as the view gets it, or why it gets none.
struct ViewPicture
{
    QByteArray bytes;
    QByteArray contentType;
    QString problem; // empty when there is a picture
};

// Makes picture bytes from a server into what a page of the view can hold
// many of: the engine then never decodes more than a small picture per row,
// whatever a server sends. Bytes that are no picture the program reads are
// refused.
ViewPicture viewPicture(const QByteArray& bytes);

} // namespace quorvel

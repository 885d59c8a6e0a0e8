#pragma once

#include <QByteArray>

namespace quorvel::service {

enum class PictureFormat { Jpeg, Png };

// A small gallery picture for the item, drawn from its id: the same id always
// gives the same picture. Empty when the image could not be encoded.
QByteArray renderItemPicture(qint64 itemId, PictureFormat format, int size = 140);

} // namespace quorvel::service

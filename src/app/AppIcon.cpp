#include "app/AppIcon.h"

#include "ui/EditionSkin.h"

#include <QPixmap>

namespace quorvel {

QIcon appIcon()
{
    // Scaled down smoothly ahead of time: the tray asks for 16 to 24 pixels,
    // where a scale made on request would look ragged.
    const QPixmap picture(kProgramIconPicture);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        icon.addPixmap(picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    icon.addPixmap(picture);
    return icon;
}

} // namespace quorvel

#include "Pictures.h"

#include "Rng.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace quorvel::service {

namespace {

// A colour of hue below `hues`, saturation and value each a base plus a
// draw below its span. Value, saturation, hue is the order every picture
// was drawn in, kept now that the draws are sequenced.
QColor hsvColour(Rng& rng, int hues, int saturation, int saturationSpan, int value, int valueSpan)
{
    const int v = value + rng.below(valueSpan);
    const int s = saturation + rng.below(saturationSpan);
    return QColor::fromHsv(rng.below(hues), s, v);
}

} // namespace

QByteArray renderItemPicture(qint64 itemId, PictureFormat format, int size)
{
    size = std::clamp(size, 16, 800);
    Rng rng(Rng::mix(quint64(itemId), 0x9C7E));
    QImage image(size, size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor base = hsvColour(rng, 360, 60, 80, 200, 55);
        QLinearGradient background(0, 0, 0, size);
        background.setColorAt(0, base.lighter(130));
        background.setColorAt(1, base.darker(115));
        p.fillRect(image.rect(), background);

        // A pile of boxes: the lot.
        const int boxes = 3 + rng.below(5);
        for (int i = 0; i < boxes; ++i) {
            const QColor colour = hsvColour(rng, 360, 120, 120, 120, 120);
            const int w = size / 5 + rng.below(size / 4);
            const int h = size / 6 + rng.below(size / 5);
            const int x = rng.below(size - w);
            const int y = size / 3 + rng.below(std::max(1, size * 2 / 3 - h));
            p.setPen(QPen(colour.darker(160), std::max(1, size / 70)));
            p.setBrush(colour);
            if (rng.chance(0.3))
                p.drawEllipse(x, y, w, h);
            else
                p.drawRoundedRect(x, y, w, h, size / 40.0, size / 40.0);
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const bool ok = format == PictureFormat::Jpeg ? image.save(&buffer, "JPEG", 85) : image.save(&buffer, "PNG");
    return ok ? out : QByteArray();
}

} // namespace quorvel::service

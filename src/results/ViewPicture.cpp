/*
 * Checks fetched bytes by their picture header, then passes a small picture on unchanged or
 * decodes a larger one at reduced size and encodes it again. The size checks come before read(),
 * so an oversized picture is refused before its pixels are decoded. Each failure returns through
 * refused(), with bytes and contentType empty.
 */
#include "results/ViewPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace quorvel {

namespace {

ViewPicture refused(const QString& why)
{
    ViewPicture picture;
    picture.problem = why;
    return picture;
}

} // namespace

ViewPicture viewPicture(const QByteArray& bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.isEmpty())
        return refused(QStringLiteral("Not a picture"));
    // Widened before multiplying, since two int sides can overflow an int: 65536 x 65536 is
    // already 2^32.
    if (qint64(size.width()) * size.height() > kMostPicturePixels) {
        return refused(
            QStringLiteral("A picture of %1 x %2 pixels is too large to show").arg(size.width()).arg(size.height()));
    }
    if (size.width() <= kKeptPictureSide && size.height() <= kKeptPictureSide)
        return {bytes, QByteArrayLiteral("image/") + format, {}};

    // Decoders that can (JPEG) decode straight at the smaller size.
    reader.setScaledSize(size.scaled(kViewPictureSide, kViewPictureSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // A size of 1000 x 500 is read as 128 x 64. A strip of 5000 x 10 would scale to a height of 0,
    // which expandedTo raises to 1.
    const QImage image = reader.read();
    if (image.isNull())
        return refused(QStringLiteral("Not a picture: ") + reader.errorString());
    ViewPicture picture;
    QBuffer target(&picture.bytes);
    target.open(QIODevice::WriteOnly);
    // PNG keeps transparency; a photograph is far smaller as JPEG.
    const bool transparent = image.hasAlphaChannel();
    QImageWriter writer(&target, transparent ? "png" : "jpeg");
    writer.setQuality(transparent ? -1 : 88);
    if (!writer.write(image))
        return refused(QStringLiteral("The picture could not be made smaller: ") + writer.errorString());
    picture.contentType = transparent ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
    return picture;
}

} // namespace quorvel

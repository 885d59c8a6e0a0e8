// Pictures as the results view gets them, made by the test as servers send
// them: kept, made smaller, or refused.
#include "results/ViewPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtTest>

using namespace quorvel;

namespace {

// Returns the bytes of a whole picture file in the given type, written to memory only.
QByteArray encoded(int width, int height, QImage::Format format, const char* type)
{
    QImage image(width, height, format);
    image.fill(Qt::transparent);
    // RGB32 has no alpha channel, so it gets a plain colour. ARGB32 keeps the transparent fill,
    // which the row that must stay PNG depends on.
    if (format == QImage::Format_RGB32)
        image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, type);
    return bytes;
}

} // namespace

class TestViewPicture : public QObject
{
    Q_OBJECT
private slots:
    void picture_data();
    void picture();
};

void TestViewPicture::picture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept"); // the very bytes that came
    QTest::addColumn<QByteArray>("contentType"); // empty: refused
    QTest::addColumn<QSize>("size");

    const QByteArray thumbnail = encoded(140, 140, QImage::Format_RGB32, "JPEG");
    QTest::newRow("a gallery thumbnail") << thumbnail << true << QByteArray("image/jpeg") << QSize(140, 140);
    // A longer side of 256 is still within the limit, so the bytes come back untouched.
    QTest::newRow("at the largest kept") << encoded(256, 100, QImage::Format_RGB32, "PNG") << true
                                         << QByteArray("image/png") << QSize(256, 100);
    // Scaled until the longer side is 128: 1600 / 12.5 = 128 and 1200 / 12.5 = 96.
    QTest::newRow("a photograph") << encoded(1600, 1200, QImage::Format_RGB32, "JPEG") << false
                                  << QByteArray("image/jpeg") << QSize(128, 96);
    // The height alone passes the limit here. 400 becomes 128 and 200 becomes 64, and with no
    // transparency the PNG turns into a JPEG.
    QTest::newRow("taller than the largest kept")
        << encoded(200, 400, QImage::Format_RGB32, "PNG") << false << QByteArray("image/jpeg") << QSize(64, 128);
    QTest::newRow("transparent stays PNG")
        << encoded(600, 600, QImage::Format_ARGB32, "PNG") << false << QByteArray("image/png") << QSize(128, 128);
    // In proportion the height would be 3 * 128 / 4000, about 0.1, so it has to be held at 1 or
    // the picture would vanish.
    QTest::newRow("a strip") << encoded(4000, 3, QImage::Format_RGB32, "PNG") << false << QByteArray("image/jpeg")
                             << QSize(128, 1);
    // Some kilobytes that would decode to 96 MB.
    QTest::newRow("more pixels than any listing's")
        << encoded(6000, 4000, QImage::Format_Mono, "PNG") << false << QByteArray() << QSize();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray() << QSize();
    QTest::newRow("a page of text") << QByteArray("<html><body>Not found</body></html>") << false << QByteArray()
                                    << QSize();
    QByteArray cut = encoded(1600, 1200, QImage::Format_RGB32, "PNG");
    // A PNG's signature and header chunk take 33 bytes, so the size can still be read while the
    // pixel data is incomplete.
    cut.truncate(60);
    QTest::newRow("a large picture cut off after its header") << cut << false << QByteArray() << QSize();
}

void TestViewPicture::picture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    QFETCH(QByteArray, contentType);
    QFETCH(QSize, size);

    const ViewPicture result = viewPicture(bytes);
    QCOMPARE(result.contentType, contentType);
    // A problem text is given exactly when the picture is refused.
    QCOMPARE(result.problem.isEmpty(), !contentType.isEmpty());
    if (contentType.isEmpty()) {
        QVERIFY(result.bytes.isEmpty());
        return;
    }
    // Checks both ways: a kept picture must be identical, a reduced one must differ.
    QCOMPARE(result.bytes == bytes, kept);
    // Decoded again, so the size is that of the picture really delivered.
    const QImage shown = QImage::fromData(result.bytes);
    QCOMPARE(shown.size(), size);
}

QTEST_MAIN(TestViewPicture)
#include "tst_viewpicture.moc"

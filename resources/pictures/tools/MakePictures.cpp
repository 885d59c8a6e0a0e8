// Draws the program's pictures: the base and the edition banner, the program
// icon and the speaker of the sound picker. Run it to redraw them, then
// commit the PNG files:
//
//     quorvel-make-pictures <output-folder> [<icon-theme-folder>]
//
// With a second folder it also draws the program icon at each size of the
// desktop's icon theme, as <size>x<size>/apps/quorvel-alert.png below it.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

// Gives each drawing function a fully transparent canvas, so whatever it leaves unpainted, such as
// the area outside rounded corners, stays see-through in the PNG.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so without this fill stray memory
    // would show around the drawing.
    image.fill(Qt::transparent);
    return image;
}

// A bell with a magnifier's lens inside: the program's mark.
void drawBell(QPainter& painter, const QRectF& box, const QColor& body, const QColor& rim)
{
    // Every point below is a fraction of the box, so one shape serves a 40-pixel banner and a
    // 256-pixel icon; a box that isn't square stretches it. The painter keeps the last pen and
    // brush set here, so callers set their own before drawing on.
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal x = box.x();
    const qreal y = box.y();
    QPainterPath bell;
    bell.moveTo(x + w * 0.5, y + h * 0.08);
    bell.cubicTo(x + w * 0.22, y + h * 0.10, x + w * 0.22, y + h * 0.45, x + w * 0.20, y + h * 0.62);
    bell.lineTo(x + w * 0.10, y + h * 0.76);
    bell.lineTo(x + w * 0.90, y + h * 0.76);
    bell.lineTo(x + w * 0.80, y + h * 0.62);
    // Mirrors the left side about the middle (0.22 becomes 0.78) and ends at the starting point,
    // which closes the outline.
    bell.cubicTo(x + w * 0.78, y + h * 0.45, x + w * 0.78, y + h * 0.10, x + w * 0.5, y + h * 0.08);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, body.lighter(150));
    fill.setColorAt(1, body);
    // The outline scales with the box but never drops below one pixel: a 40-wide box gives about
    // 1.4, while the 16-pixel icon's 12.16-wide box would give 0.43 and gets 1.
    painter.setPen(QPen(rim, qMax<qreal>(1.0, w / 28)));
    painter.setBrush(fill);
    painter.drawPath(bell);
    painter.setBrush(rim);
    // The clapper's centre at 0.84 less its radius of 0.08 puts its top at 0.76, just touching the
    // bell's lower edge.
    painter.drawEllipse(QPointF(x + w * 0.5, y + h * 0.84), w * 0.09, h * 0.08);
    // The lens.
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QPointF(x + w * 0.5, y + h * 0.42), w * 0.14, h * 0.14);
    // The handle starts on the lens's lower right edge: 0.14 at 45 degrees is about 0.10 from the
    // centre, hence 0.60 and 0.52.
    painter.drawLine(QPointF(x + w * 0.60, y + h * 0.52), QPointF(x + w * 0.68, y + h * 0.60));
}

// Only the width varies; the height and text positions are fixed. Text is neither wrapped nor
// shrunk, so a longer name or tagline needs a wider banner.
void drawBanner(const QString& path, int width, const QColor& top, const QColor& bottom, const QColor& mark,
                const QString& name, const QString& second, const QColor& nameColour, const QString& tagline)
{
    QImage image = blank(width, 49);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient back(0, 0, 0, 49);
    back.setColorAt(0, top);
    back.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(130), 1));
    painter.setBrush(back);
    // The half-pixel offset centres the one-pixel outline on whole pixels: at width 284 it runs
    // from 0.5 to 283.5, filling columns 0 and 283 without blur.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, 48), 6, 6);

    drawBell(painter, QRectF(6, 4, 40, 40), mark, mark.darker(170));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(22);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(nameColour);
    painter.drawText(QPointF(54, 26), name);
    if (!second.isEmpty()) {
        // Measured in the same bold font the name was drawn in, with a trailing space, so the
        // second word starts one space after it.
        const qreal nameWidth = QFontMetricsF(title).horizontalAdvance(name + QLatin1Char(' '));
        QFont italic = title;
        italic.setItalic(true);
        painter.setFont(italic);
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawText(QPointF(54 + nameWidth, 26), second);
    }

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(QPointF(55, 42), tagline);
    painter.end();
    image.save(path);
}

void drawIcon(const QString& path, int size)
{
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient back(size * 0.35, size * 0.3, size * 0.8);
    back.setColorAt(0, QColor(0xF7, 0xF7, 0xF7));
    back.setColorAt(1, QColor(0xA2, 0xA2, 0xA2));
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), size / 32.0));
    painter.setBrush(back);
    // Half the outline's width is size / 64, so this margin keeps it inside the image: at 256 the
    // margin is 16 and the outline reaches out to 12.
    const qreal margin = size / 16.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    drawBell(painter, QRectF(size * 0.12, size * 0.1, size * 0.76, size * 0.8), QColor(0xE0, 0x30, 0x30),
             QColor(0x70, 0x10, 0x10));
    painter.end();
    image.save(path);
}

void drawSpeaker(const QString& path)
{
    QImage image = blank(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    QLinearGradient body(0, 8, 0, 24);
    body.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
    body.setColorAt(1, QColor(0x90, 0x90, 0x90));
    painter.setBrush(body);
    painter.drawPolygon(QPolygonF({{3, 12}, {9, 12}, {17, 5}, {17, 27}, {9, 20}, {3, 20}}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x20, 0x50, 0xC0), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this spans -50 to +50
    // degrees, opening to the right. Both arcs centre on y = 16, the speaker's mid-height.
    painter.drawArc(QRectF(14, 10, 8, 12), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(14, 6, 14, 20), -50 * 16, 100 * 16);
    painter.end();
    image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen during construction, so the variable has to be set first.
    // Construction also removes Qt's own options from argc, so the check below counts only what is
    // left.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: quorvel-make-pictures <output-folder> [<icon-theme-folder>]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));

    drawBanner(folder.filePath(QStringLiteral("banner.png")), 284, QColor(0xE4, 0xF1, 0xFB), QColor(0xA6, 0xCA, 0xF0),
               QColor(0x42, 0x7B, 0xBB), QStringLiteral("Tallyhawk"), QString(), QColor(0x1F, 0x4E, 0x8C),
               QStringLiteral("New eBay listings, as they appear"));
    drawBanner(folder.filePath(QStringLiteral("banner-edition.png")), 281, QColor(0xF7, 0xF7, 0xF7),
               QColor(0xB6, 0xB6, 0xB6), QColor(0xE0, 0x30, 0x30), QStringLiteral("Quorvel"), QStringLiteral("Alert"),
               QColor(0xD0, 0x10, 0x10), QStringLiteral("Wholesale lots, the moment they list"));
    drawIcon(folder.filePath(QStringLiteral("quorvel.png")), 256);
    drawSpeaker(folder.filePath(QStringLiteral("speaker.png")));

    if (argc > 2) {
        // Drawn at each size rather than scaled: small sizes stay sharp.
        const QDir theme(QString::fromLocal8Bit(argv[2]));
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            // Both %1 marks take the same number, so 48 gives 48x48/apps. The folder must exist
            // before drawIcon, as saving an image doesn't create folders.
            const QString apps = QStringLiteral("%1x%1/apps").arg(size);
            theme.mkpath(apps);
            drawIcon(theme.filePath(apps + QStringLiteral("/quorvel-alert.png")), size);
        }
    }
    return 0;
}

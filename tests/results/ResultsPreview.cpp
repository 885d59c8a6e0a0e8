// Shows the results panel with sample rows and saves pictures of both tabs,
// for looking at the views without running the whole program. Thumbnails
// come from a small server on 127.0.0.1. Usage: results-preview <folder>
// [edition]; run it from the build folder (the templates lie there).

#include "ResultsFixture.h"
#include "TempHome.h"
#include "alerts/AlertRecord.h"
#include "base/ProgramWide.h"
#include "results/ResultsPanel.h"
#include "results/WebEngineSetup.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineView>

using namespace quorvel;

namespace {

// Paints a square whose colour repeats after six and whose label counts from one: index 7 takes
// colours[1] and reads "LOT 8". The index must be zero or more, as % keeps a negative sign.
QByteArray thumbnail(int index)
{
    static const QColor colours[] = {QColor(0x4f, 0x8a, 0xc9), QColor(0xd9, 0x7a, 0x3b), QColor(0x5b, 0xa8, 0x6b),
                                     QColor(0x9b, 0x5d, 0xb8), QColor(0xc9, 0x4f, 0x6d), QColor(0x3b, 0xa9, 0xb0)};
    QImage image(160, 160, QImage::Format_ARGB32);
    const QColor base = colours[index % 6];
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 160, 160);
    fill.setColorAt(0, base.lighter(140));
    fill.setColorAt(1, base);
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 26, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("LOT\n%1").arg(index + 1));
    // Painting is ended before save() reads the image, since the painter object itself lives until
    // the function returns.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Answers "GET /p/<n>.png" with a picture.
void servePictures(QTcpServer& server)
{
    // The lambda holds the server by reference. With the server also as context object, the
    // connection goes when the server does.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            const QByteArray request = socket->readAll();
            // For "GET /p/4.png" the marker is found at 4, so start is 7, and the text up to
            // ".png" is "4". Text that is no number becomes 0 through toInt(), which gives the
            // first picture.
            const int start = request.indexOf("/p/") + 3;
            const int index = request.mid(start, request.indexOf(".png") - start).toInt();
            const QByteArray body = thumbnail(index);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the pending bytes have been written, so the picture still goes out
            // whole.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
}

struct Sample
{
    const char* title;
    const char* price;
    const char* buyItNowPrice;
    const char* currency;
    const char* bids;
    // Seconds from the moment the preview starts; 86000 is 23 h 53 min 20 s.
    int endsIn;
    bool isNew;
};

// Between them the rows hold empty buy prices, a title with angle brackets and an apostrophe, and
// ends from 45 seconds to almost a day away.
constexpr Sample kSamples[] = {
    {"Wholesale lot 100 assorted phone cases, new in packs", "45.00", "89.99", "USD", "7", 1520, true},
    {"Bulk lot of 50 LED bulbs E27 warm white", "18.50", "", "USD", "3", 340, false},
    {"Wholesale lot 24 kids' water bottles <mixed colours>", "31.00", "40.00", "GBP", "12", 5400, true},
    {"Job lot 200 ballpoint pens, blue ink", "9.99", "", "EUR", "0", 86000, false},
    {"Lot of 30 USB-C charging cables 2 m braided", "27.25", "35.00", "USD", "5", 12600, false},
    {"Wholesale lot of 12 stainless steel travel mugs", "52.00", "", "CAD", "9", 45, true},
};

} // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    // Must come before QApplication is constructed, because Qt WebEngine needs its setup done
    // before the application object exists.
    prepareWebEngine();
    QApplication app(argc, argv);
    const QString outFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A second argument of whatever text selects the edition.
    const bool edition = argc > 2;

    QTcpServer pictures;
    // No port is given, so the system picks a free one; serverPort() puts it into the picture
    // addresses below.
    if (!pictures.listen(QHostAddress::LocalHost))
        return 1;
    servePictures(pictures);

    test::ResultsDatabase db;
    if (!db.isOpen())
        return 1;
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (const Sample& sample : kSamples) {
        test::StoredResult row;
        // The ids run 3550120400, 3550128319 and so on, beyond what a 32-bit int holds, so the sum
        // is made in 64 bits.
        row.itemId = QString::number(3550120400LL + index * 7919);
        row.localStartTime = test::localTimeText(now.addSecs(-3600));
        row.localEndTime = test::localTimeText(now.addSecs(sample.endsIn));
        row.title = QString::fromUtf8(sample.title);
        row.price = QString::fromLatin1(sample.price);
        // An empty price is still a valid variant, so insert() stores an empty text here and not
        // NULL.
        row.buyItNowPrice = QString::fromLatin1(sample.buyItNowPrice);
        row.currency = QString::fromLatin1(sample.currency);
        row.bidCount = QString::fromLatin1(sample.bids);
        row.status = sample.isNew ? QStringLiteral("new") : QStringLiteral("seen");
        if (index != 3)
            row.picture = QStringLiteral("127.0.0.1:%1/p/%2.png").arg(pictures.serverPort()).arg(index);
        db.insert(row);
        ++index;
    }

    // Set before the panel is constructed, so the folder and template name are in place at
    // whatever point it reads them.
    programWide.dataFolder = db.folder();
    programWide.templateFile = edition ? QStringLiteral("_smytmpf.dat") : QStringLiteral("_mytmpf.dat");
    ResultsPanel panel;
    panel.setTemplateFolder(QDir::currentPath() + QLatin1Char('/'));
    // Only reports success, so a link passed to it opens no browser.
    panel.setUrlOpener([](const QUrl&) { return true; });
    panel.resize(980, 420);
    panel.show();
    // "1" is the text form of the default alertId in StoredResult, under which the rows above were
    // stored.
    panel.loadResults(QStringLiteral("1"), kAllAuctions, 6, QStringLiteral("Wholesale lots"));

    const QString suffix = edition ? QStringLiteral("-edition") : QString();
    // Both delays count from here: the table is taken at 0.8 s, and the page tab then has 3.2 s to
    // load before its picture at 4 s. The lambdas refer to locals of main(), which stay alive
    // because app.exec() returns only after quit().
    QTimer::singleShot(800, &panel, [&] {
        panel.grab().save(outFolder + QStringLiteral("/results-table") + suffix + QStringLiteral(".png"));
        panel.showPageTab();
    });
    QTimer::singleShot(4000, &panel, [&] {
        panel.grab().save(outFolder + QStringLiteral("/results-page") + suffix + QStringLiteral(".png"));
        app.quit();
    });
    return app.exec();
}

// Measures the service at its busiest documented rate: quorvel-service is
// started with --rate 10000 and asked for its first searches on a site, as
// the program asks them (newest Buy It Now listings, auctions ending
// soonest); the answer times and the service's memory are reported.
#include "BenchFigures.h"
#include "Signature.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

using namespace quorvel;

namespace {

// Bounds both the wait for the service to start and the transfer of each search.
constexpr int kAnswerBoundMs = 30000;

// One measured request. The keywords are plain text that searchPath() encodes; the site and the
// sort fragment go into the address as they stand, so they must already be valid there.
struct Search
{
    const char* figure;
    const char* keywords;
    const char* siteId;
    const char* sortAndType;
};

const Search kSearches[] = {
    {"first search, newest Buy It Now (ms)", "\"wholesale lot\" phone -list", "0",
     "itemSort=StartDate&itemType=FixedPricedItem"},
    {"first search, auctions ending first (ms)", "\"wholesale lot\" phone -list", "3",
     "itemSort=EndDate&itemType=AllItemTypes"},
    {"rare keyword, ending first (ms)", "\"wholesale lot\" zzzqx -list", "15",
     "itemSort=EndDate&itemType=AllItemTypes"},
    {"price order (ms)", "\"wholesale lot\" watches", "71", "itemSort=CurrentPrice&itemType=AllItemTypes"},
};

// The signature covers the encoded query, the key and the page size, so each must equal what the
// address carries. In particular pageSize has to change together with the literal maxEntries=100.
QByteArray searchPath(const Search& search)
{
    const QString query = QString::fromLatin1(QByteArray(search.keywords).toBase64());
    const QString key = QStringLiteral("424242");
    const QString pageSize = QStringLiteral("100");
    return "/ebayAPI/tallyhawk/tallyhawk.php?query=" + query.toLatin1() + "&descriptionSearch=False&siteID="
           + search.siteId + "&maxEntries=100&" + search.sortAndType + "&securityHash="
           + service::requestSignature(query, key, pageSize).toLatin1() + "&securityKey=" + key.toLatin1();
}

// Resident and peak memory of a process, in MiB, from /proc.
double memoryMiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // `field` must include the colon, since the number is read from right behind it: "VmRSS:
        // 20480 kB" gives 20.0.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess service;
    // Errors of the service stay visible while its normal output is dropped, so the report holds
    // only the benchmark's lines.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    // Port 0 lets the system choose a free port; the service writes the one it got to the ready
    // file, which is read below.
    service.start(QStringLiteral(QUORVEL_SERVICE_EXE),
                  {QStringLiteral("--rate"), QStringLiteral("10000"), QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--ready-file"), dir.filePath(QStringLiteral("port"))});
    QFile ready(dir.filePath(QStringLiteral("port")));
    // Polls every 20 ms for the file to appear, for about 30 s at most.
    for (int waited = 0; !ready.exists(); waited += 20) {
        if (waited > kAnswerBoundMs || service.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "the service did not start\n");
            return 1;
        }
        QThread::msleep(20);
    }
    // The file can exist a moment before its contents do; reading at once could give an empty
    // port.
    QThread::msleep(50);
    ready.open(QIODevice::ReadOnly);
    const QByteArray base = "http://127.0.0.1:" + ready.readAll().trimmed();
    std::printf("service at %s, --rate 10000\n", base.constData());

    QNetworkAccessManager network;
    int status = 0;
    for (const Search& search : kSearches) {
        QNetworkRequest request(QUrl::fromEncoded(base + searchPath(search)));
        request.setTransferTimeout(kAnswerBoundMs);
        QElapsedTimer clock;
        // Started before the request is made, so the time includes connecting and runs until the
        // whole answer has arrived.
        clock.start();
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray answer = reply->readAll();
        // Deletion waits for the event loop, so the error can still be read from the reply below.
        reply->deleteLater();
        // Checks the body as well, because an answer can arrive without a network error and still
        // not report success.
        if (reply->error() != QNetworkReply::NoError || !answer.contains("<Ack>Success</Ack>")) {
            std::fprintf(stderr, "%s: no answer (%s)\n", search.figure, qPrintable(reply->errorString()));
            // A failed search makes the exit code 1, but the remaining ones are still measured.
            status = 1;
            continue;
        }
        const int items = int(answer.count("<Item>"));
        std::printf("%s: %d items in %.1f ms\n", search.figure, items, ms);
        bench::printFigure(search.figure, ms, "ms", "< 1000");
    }
    // Memory is read before the service is stopped, as its entry in /proc goes with it. VmRSS is
    // the memory held now, VmHWM the highest reached.
    bench::printFigure("service memory after the searches (MiB)", memoryMiB(service.processId(), "VmRSS:"), "MiB",
                       "< 200");
    bench::printFigure("service peak memory (MiB)", memoryMiB(service.processId(), "VmHWM:"), "MiB", "< 200");
    service.terminate();
    // Asks the service to end first and kills it only if it is still running after 5 s, so no
    // process is left behind.
    if (!service.waitForFinished(5000)) {
        service.kill();
        service.waitForFinished(5000);
    }
    return status;
}

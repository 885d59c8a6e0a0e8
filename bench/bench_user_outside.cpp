// The installed program as a user meets it, measured from outside: the
// build installed into a folder of its own, quorvel-alert started from there
// as its desktop entry starts it (no arguments, a fresh home), on a virtual
// screen of 1280x1024 with openbox and a tray, its window clicked through the
// X server. Every figure comes from outside the program: memory from /proc
// (PSS) over the program and every process it started, stalls from the time
// its window takes to answer a window manager's ping, "on screen" from the
// screen's pixels.
//
// The data are written as checks write them: answers of 100 items, shaped as
// the service writes them (about 70 characters of title, a picture address
// on the service's /img/), stored by the program's own response processing.
//
//   bench_user_outside [--rounds N] [--only SCENARIO] [--installed PREFIX]
//
// --installed measures an install made before (cmake --install ... --prefix
// PREFIX) instead of installing this build: two builds side by side.
//   scenarios: start, refused, served, small, hostile
#include "BenchFigures.h"
#include "BenchSupport.h"
#include "EndlessHttpServer.h"
#include "QuietCheckSession.h"
#include "ServiceProcess.h"
#include "TemplateDatabase.h"
#include "XProbe.h"
#include "checking/CheckSession.h"
#include "checking/ResponseProcessing.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int kAlerts = 20;
constexpr int kRowsPerAlert = 5000;
constexpr int kSmallAlertRows = 40;
constexpr int kAnswerItems = 100;
constexpr int kAnytime = 6;
constexpr int kAfterClickMs = 10000;
constexpr int kIdleMs = 30000;
constexpr int kTrayMs = 60000;
constexpr int kShownTimeoutMs = 60000;
constexpr int kWheelGapMs = 16;
constexpr int kMostNotches = 8000;
constexpr int kStillNotches = 40;
constexpr int kMostPages = 100;
// The link colours of the two results templates.
constexpr QRgb kLinkColours[] = {qRgb(0x2f, 0x4f, 0x6f), qRgb(0x11, 0x56, 0x8e)};
constexpr int kRowsVisiblePixels = 40;

// Every process the benchmark starts ends when the benchmark does, however
// it ends (a time-out, a kill).
void endWithThisProcess(QProcess& process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

double mb(qint64 kb)
{
    return double(kb) / 1024;
}

// ---- the data, as checks store them --------------------------------------

const QStringList kTitleWords = {
    QStringLiteral("Wholesale lot of %1 assorted silicone phone cases for iPhone 13 14 15, mixed colours"),
    QStringLiteral("Job lot %1 pcs USB-C charging cables 1m braided, new in retail packaging, bulk"),
    QStringLiteral("Bulk lot %1 LED strip lights 5m RGB with remote, warehouse clearance, untested"),
    QStringLiteral("Pallet lot: %1 x kitchen utensil sets, stainless steel, boxed, resale stock"),
    QStringLiteral("%1 units wireless earbuds Bluetooth 5.3 - customer returns - wholesale lot"),
};

QString isoTime(const QDateTime& utc)
{
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString escapedXml(const QString& text)
{
    return text.toHtmlEscaped();
}

struct StoredItem
{
    QString id;
    QString title;
    QString picture; // full address, as GalleryURL carries it
};

// One answer of the service, with the given items ending over the next
// hours and days.
QString answerOf(const std::vector<StoredItem>& items, int firstIndex, const QDateTime& nowUtc)
{
    QString xml;
    for (size_t k = 0; k < items.size(); ++k) {
        const int i = firstIndex + int(k);
        const StoredItem& item = items[k];
        const QString price = QString::number(1 + (i * 37) % 1000) + QStringLiteral(".50");
        const QString buyNow = i % 3 ? QString() : QString::number(20 + i % 900) + QStringLiteral(".00");
        xml += QStringLiteral("<Item><ItemID>") + escapedXml(item.id) + QStringLiteral("</ItemID><Title>")
               + escapedXml(item.title) + QStringLiteral("</Title><BidCount>") + QString::number(i % 23)
               + QStringLiteral("</BidCount><ConvertedCurrentPrice currencyID=\"USD\">") + price
               + QStringLiteral("</ConvertedCurrentPrice>");
        if (!buyNow.isEmpty())
            xml += QStringLiteral("<ConvertedBuyItNowPrice currencyID=\"USD\">") + buyNow
                   + QStringLiteral("</ConvertedBuyItNowPrice>");
        if (!item.picture.isEmpty())
            xml += QStringLiteral("<GalleryURL>") + escapedXml(item.picture) + QStringLiteral("</GalleryURL>");
        xml += QStringLiteral("<StartTime>") + isoTime(nowUtc.addSecs(-600 - qint64(i) * 7))
               + QStringLiteral("</StartTime><EndTime>") + isoTime(nowUtc.addSecs(300 + qint64(i) * 37))
               + QStringLiteral("</EndTime><ViewItemURLForNaturalSearch>http://www.example.com/itm/") + item.id
               + QStringLiteral("</ViewItemURLForNaturalSearch></Item>");
    }
    return QStringLiteral("<FindItemsAdvancedResponse><Timestamp>") + isoTime(nowUtc)
           + QStringLiteral("</Timestamp><Ack>Success</Ack><Build/><Version/><SearchResult><ItemArray>") + xml
           + QStringLiteral("</ItemArray></SearchResult><TotalItems>100</TotalItems></FindItemsAdvancedResponse>");
}

// Stores the items under a new alert as checks of 100 items each would.
void storeAlert(const QString& name, const std::vector<StoredItem>& items)
{
    test::AlertFields fields;
    fields.name = name;
    fields.keywords = QStringLiteral("lot");
    fields.timeWindow = qint32(kAnytime);
    const qint32 id = test::insertAlert(fields);
    const QDateTime now = QDateTime::currentDateTime();
    test::QuietCheckSession session(now, FetchResult::withFailure({}));
    CheckRequest request;
    request.timeWindow = 25056000;
    AuctionItem item;
    item.alertId = id;
    item.runToken = QStringLiteral("BENCHTOKEN%1").arg(id % 100, 2, 10, QLatin1Char('0'));
    for (size_t first = 0; first < items.size(); first += kAnswerItems) {
        const size_t last = std::min(items.size(), first + kAnswerItems);
        const std::vector<StoredItem> page(items.begin() + qsizetype(first), items.begin() + qsizetype(last));
        const QString problem = processResponse(answerOf(page, int(first), now.toUTC()), name, request, item, session);
        if (!problem.isEmpty())
            std::fprintf(stderr, "answer not stored: %s\n", qPrintable(problem));
    }
}

std::vector<StoredItem> usualItems(int count, qint64 firstId, const QString& pictureHost)
{
    std::vector<StoredItem> items;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(firstId + i);
        items.push_back(
            {id, kTitleWords.at(i % kTitleWords.size()).arg(i % 500 + 10),
             QStringLiteral("http://") + pictureHost + QStringLiteral("/img/") + id + QStringLiteral(".jpg")});
    }
    return items;
}

// A port where nothing listens: every picture is refused at once.
QString refusingHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// ---- the screen -----------------------------------------------------------

class Screen
{
public:
    bool start(const QString& work)
    {
        for (QProcess* each : {&m_xvfb, &m_windowManager, &m_tray})
            endWithThisProcess(*each);
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        m_xvfb.setStandardErrorFile(work + QStringLiteral("/xvfb.log"));
        m_xvfb.start();
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        if (!number.contains('\n')) {
            std::fprintf(stderr, "Xvfb gave no display number\n");
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        for (QProcess* helper : {&m_windowManager, &m_tray}) {
            helper->setProcessEnvironment(environment);
            helper->setStandardOutputFile(QProcess::nullDevice());
            helper->setStandardErrorFile(work + QStringLiteral("/helpers.log"), QIODevice::Append);
        }
        m_windowManager.start(QStringLiteral("openbox"), {});
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                      QStringLiteral("--height"), QStringLiteral("24")});
        m_windowManager.waitForStarted();
        m_tray.waitForStarted();
        sleepMs(1500);
        if (m_windowManager.state() != QProcess::Running)
            std::fprintf(stderr, "openbox did not start on %s (log: %s/helpers.log)\n", qPrintable(m_display),
                         qPrintable(work));
        return m_windowManager.state() == QProcess::Running;
    }
    ~Screen()
    {
        for (QProcess* each : {&m_tray, &m_windowManager, &m_xvfb}) {
            each->terminate();
            if (!each->waitForFinished(5000)) {
                each->kill();
                each->waitForFinished();
            }
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
    QProcess m_tray;
    QString m_display;
};

// ---- the program ----------------------------------------------------------

struct Installed
{
    QTemporaryDir folder;
    QString given; // an install made before, when one is named
    QString prefix() const { return given.isEmpty() ? folder.path() : given; }
    QString program() const { return prefix() + QStringLiteral("/bin/quorvel-alert"); }
};

bool install(Installed& installed)
{
    if (!installed.given.isEmpty())
        return QFile::exists(installed.program());
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(QUORVEL_CMAKE), {QStringLiteral("--install"), QStringLiteral(QUORVEL_BUILD_FOLDER),
                                                QStringLiteral("--prefix"), installed.prefix()});
    if (!cmake.waitForFinished(120000) || cmake.exitCode() != 0) {
        std::fprintf(stderr, "cmake --install failed: %s\n", cmake.readAll().constData());
        return false;
    }
    return QFile::exists(installed.program());
}

// One fresh home with its data written, and the program started on it.
class Home
{
public:
    Home() { m_data = m_dir.path() + QStringLiteral("/.local/share/Quorvel/QuorvelAlert/"); }
    QString dataFolder() const { return m_data; }
    QString path() const { return m_dir.path(); }

    // Opens the database for writing; close it before the program starts.
    bool openDatabase() { return createDatabase(m_data); }

private:
    QTemporaryDir m_dir;
    QString m_data;
};

class Program
{
public:
    Program(const Installed& installed, const Home& home, const Screen& screen, qint64 servicePid)
        : m_servicePid(servicePid)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        const QString runtime = home.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("DISPLAY"), screen.display());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(home.path());
        m_process.setStandardOutputFile(home.path() + QStringLiteral("/program.log"));
        m_process.setStandardErrorFile(home.path() + QStringLiteral("/program.log"), QIODevice::Append);
        m_process.setProgram(installed.program());
        endWithThisProcess(m_process);
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Starts it; milliseconds until its main window is viewable, -1 if never.
    double start(XProbe& x)
    {
        const qint64 started = monotonicNs();
        m_process.start();
        if (!m_process.waitForStarted())
            return -1;
        while (monotonicNs() - started < qint64(kShownTimeoutMs) * 1000000) {
            if (!x.windowsOf(pid()).isEmpty())
                return double(monotonicNs() - started) / 1e6;
            QThread::usleep(500);
        }
        return -1;
    }
    qint64 pid() const { return m_process.processId(); }
    // PSS of the program and every process it started; with the service
    // when asked.
    double pssMb(bool withService = false) const
    {
        return mb(processTreePssKb(pid()) + (withService ? processTreePssKb(m_servicePid) : 0));
    }
    void logTree() const
    {
        printProcessTree(pid());
        std::printf("  service: %.1f MB\n", mb(processTreePssKb(m_servicePid)));
    }

private:
    QProcess m_process;
    const qint64 m_servicePid;
};

// Where the parts of the main window are, in screen coordinates.
struct Layout
{
    QRect window;
    // The window at its default size: the alert list at the top left, the
    // results page below its tabs.
    QPoint firstAlert() const { return window.topLeft() + QPoint(40, 84); }
    QRect page() const
    {
        return QRect(window.left() + 12, window.top() + 400, window.width() - 24, window.height() - 430);
    }
    QPoint pageMiddle() const { return page().center(); }
};

std::optional<Layout> layoutOf(XProbe& x, const Program& program)
{
    const QList<uint32_t> windows = x.windowsOf(program.pid());
    if (windows.isEmpty())
        return std::nullopt;
    return Layout{x.geometry(windows.first())};
}

bool isLink(QRgb pixel)
{
    pixel |= 0xff000000;
    return pixel == kLinkColours[0] || pixel == kLinkColours[1];
}

int linkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int i = 0; i < image.width(); ++i)
            count += int(isLink(line[i]));
    }
    return count;
}

// Waits until result rows are on screen in the page; milliseconds since
// `since`, or -1 when they did not come in time.
double rowsOnScreen(XProbe& x, const Layout& layout, qint64 since, int timeoutMs)
{
    while (monotonicNs() - since < qint64(timeoutMs) * 1000000) {
        const qint64 grabbed = monotonicNs();
        if (linkPixels(x.grab(layout.page())) >= kRowsVisiblePixels)
            return double(grabbed - since) / 1e6;
        QThread::usleep(2000);
    }
    return -1;
}

struct Figures
{
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::pair<std::string, std::string>> units; // unit, target
    std::vector<std::string> order;
    void add(const std::string& name, double value, const char* unit, const char* target)
    {
        if (!values.count(name))
            order.push_back(name);
        values[name].push_back(value);
        units[name] = {unit, target};
        std::printf("  %s: %.2f %s\n", name.c_str(), value, unit);
        std::fflush(stdout);
    }
    void print() const
    {
        for (const std::string& name : order) {
            const auto& [unit, target] = units.at(name);
            printFigure(name.c_str(), median(values.at(name)), unit.c_str(), target.c_str());
        }
    }
};

struct Context
{
    Installed& installed;
    Screen& screen;
    test::ServiceProcess& service;
    Figures& figures;
    bool firstRound = true;
};

// With QUORVEL_BENCH_SHOTS naming a folder, what the screen shows at each
// step goes there, to see what the figures were read from.
void shot(XProbe& x, const std::string& name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_BENCH_SHOTS");
    if (!folder.isEmpty())
        x.grab(QRect(0, 0, 1280, 1024))
            .save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

// Clicks the first alert and reads what follows: rows on screen, the
// longest stall, memory after 10 s.
bool clickAndRead(Context& context, XProbe& x, Program& program, const std::string& label, const char* memoryTarget)
{
    const auto layout = layoutOf(x, program);
    if (!layout)
        return false;
    UiPinger pinger(context.screen.display(), program.pid());
    sleepMs(500);
    pinger.restart();
    const qint64 clicked = monotonicNs();
    x.click(layout->firstAlert());
    const double rowsMs = rowsOnScreen(x, *layout, clicked, 30000);
    shot(x, label + " clicked");
    const qint64 waited = (monotonicNs() - clicked) / 1000000;
    sleepMs(int(std::max<qint64>(0, kAfterClickMs - waited)));
    context.figures.add(label + ": first rows on screen after the click", rowsMs, "ms", "<= 150");
    context.figures.add(label + ": longest UI stall, 10 s from the click", pinger.longestMs(), "ms", "<= 50");
    context.figures.add(label + ": memory 10 s after the click (PSS)", program.pssMb(), "MB", memoryTarget);
    program.logTree();
    // QUORVEL_BENCH_HOLD=seconds keeps the program as it is for a look.
    if (qEnvironmentVariableIsSet("QUORVEL_BENCH_HOLD")) {
        std::printf("  holding program %lld on %s\n", program.pid(), qPrintable(context.screen.display()));
        std::fflush(stdout);
        sleepMs(qEnvironmentVariableIntValue("QUORVEL_BENCH_HOLD") * 1000);
    }
    return rowsMs >= 0;
}

// Turns the wheel over the page until it stops moving; the number of notches.
// A page just shown may not take the wheel at once: it is given a few tries
// to start moving.
int wheelUntilStill(XProbe& x, const Layout& layout)
{
    const QImage start = x.grab(layout.page());
    QImage last = start;
    int notches = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A move first, as a hand on the mouse makes.
        x.moveTo(layout.pageMiddle() + QPoint(attempt, 0));
        int still = 0;
        while (notches < kMostNotches && still < kStillNotches) {
            x.wheel(layout.pageMiddle() + QPoint(attempt, 0), 1);
            ++notches;
            sleepMs(kWheelGapMs);
            const QImage now = x.grab(layout.page());
            still = now == last ? still + 1 : 0;
            last = now;
        }
        if (last != start)
            break;
        sleepMs(500);
    }
    return notches;
}

// Where "Next" of the page's lowest pager stands on screen, if it is a link:
// the link-coloured text right of the middle in the lowest line of links.
std::optional<QPoint> nextLink(XProbe& x, const Layout& layout)
{
    const QRect area = layout.page();
    const QImage image = x.grab(area);
    const int middle = image.width() / 2;
    const auto linkAt = [&](int px, int py) { return isLink(image.pixel(px, py)); };
    int lowest = -1;
    for (int py = image.height() - 1; py >= 0 && lowest < 0; --py) {
        for (int px = 0; px < image.width(); ++px) {
            if (linkAt(px, py)) {
                lowest = py;
                break;
            }
        }
    }
    if (lowest < 0)
        return std::nullopt;
    constexpr int kLineHeight = 14;
    qint64 sumX = 0;
    qint64 sumY = 0;
    int count = 0;
    for (int py = qMax(0, lowest - kLineHeight); py <= lowest; ++py) {
        for (int px = middle + 30; px < image.width(); ++px) {
            if (linkAt(px, py)) {
                sumX += px;
                sumY += py;
                ++count;
            }
        }
    }
    if (count < 10)
        return std::nullopt;
    return area.topLeft() + QPoint(int(sumX / count), int(sumY / count));
}

// Reads the whole list with the wheel as a user does: each page to its
// bottom, then "Next", to the end.
void scrollToBottom(Context& context, XProbe& x, Program& program, const std::string& label)
{
    const auto layout = layoutOf(x, program);
    if (!layout)
        return;
    UiPinger pinger(context.screen.display(), program.pid());
    sleepMs(300);
    pinger.restart();
    int notches = 0;
    int pages = 1;
    const qint64 started = monotonicNs();
    for (;;) {
        notches += wheelUntilStill(x, *layout);
        const auto next = nextLink(x, *layout);
        if (!next || pages >= kMostPages)
            break;
        const QImage before = x.grab(layout->page());
        x.click(*next);
        ++pages;
        for (int waited = 0; waited < 5000 && x.grab(layout->page()) == before; waited += 10)
            sleepMs(10);
        // A user looks at the new page before turning the wheel again;
        // the engine ends the last scroll meanwhile.
        sleepMs(500);
    }
    shot(x, label + " at the bottom");
    std::printf("  %d pages, %d notches in %.1f s, %d pings answered\n", pages, notches,
                double(monotonicNs() - started) / 1e9, pinger.answers());
    context.figures.add(label + ": longest UI stall, wheel to the bottom", pinger.longestMs(), "ms", "<= 50");
    context.figures.add(label + ": memory at the bottom (PSS)", program.pssMb(), "MB", "<= 150");
    program.logTree();
}

// The tray icon: the program's small viewable window.
std::optional<QPoint> trayIcon(XProbe& x, const Program& program)
{
    for (const uint32_t window : x.windowsOf(program.pid())) {
        const QRect rect = x.geometry(window);
        if (rect.width() <= 64 && rect.height() <= 64)
            return rect.center();
    }
    return std::nullopt;
}

void trayAndBack(Context& context, XProbe& x, Program& program, const std::string& label)
{
    const auto icon = trayIcon(x, program);
    const auto layout = layoutOf(x, program);
    if (!icon || !layout) {
        std::printf("  no tray icon found\n");
        return;
    }
    x.click(*icon);
    sleepMs(kTrayMs);
    context.figures.add(label + ": in the tray 60 s (PSS)", program.pssMb(), "MB", "<= 80");
    const qint64 clicked = monotonicNs();
    x.click(*icon);
    context.figures.add(label + ": page back after the tray", rowsOnScreen(x, *layout, clicked, 30000), "ms", "<= 300");
}

double idleCpuPercentOf(const Program& program, int ms)
{
    const qint64 before = processTreeCpuTicks(program.pid());
    const qint64 started = monotonicNs();
    sleepMs(ms);
    const double seconds = double(monotonicNs() - started) / 1e9;
    return 100.0 * double(processTreeCpuTicks(program.pid()) - before) / double(clockTicksPerSecond()) / seconds;
}

bool prepare(Home& home, const std::function<void()>& fill)
{
    if (!home.openDatabase())
        return false;
    fill();
    database::close();
    return true;
}

// 20 alerts of 5,000 results; the first in the list is clicked.
void fillBusy(const QString& pictureHost)
{
    for (int i = 0; i < kAlerts; ++i) {
        storeAlert(QStringLiteral("Alert %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   usualItems(kRowsPerAlert, 3000000000LL + qint64(i) * kRowsPerAlert, pictureHost));
    }
}

int runScenario(Context& context, const QString& scenario)
{
    Home home;
    const QString served = context.service.host();
    std::unique_ptr<test::EndlessHttpServer> endless;
    bool filled = false;
    if (scenario == QLatin1String("start") || scenario == QLatin1String("served")) {
        filled = prepare(home, [&] { fillBusy(served); });
    } else if (scenario == QLatin1String("refused")) {
        filled = prepare(home, [&] { fillBusy(refusingHost()); });
    } else if (scenario == QLatin1String("small")) {
        filled = prepare(home, [&] {
            fillBusy(served);
            storeAlert(QStringLiteral("Accessories"), usualItems(kSmallAlertRows, 2900000000LL, served));
        });
    } else if (scenario == QLatin1String("hostile")) {
        endless = std::make_unique<test::EndlessHttpServer>(test::EndlessHttpServer::Options{});
        filled = prepare(home, [&] {
            fillBusy(served);
            // One picture address for all 5,000, on a server that never ends it;
            // a title of 100,000 characters; a row whose fields are all empty.
            std::vector<StoredItem> items = usualItems(kRowsPerAlert, 2800000000LL, served);
            for (StoredItem& item : items)
                item.picture = endless->url(QStringLiteral("/img/same.jpg"));
            items[0].title = QString(100000, QLatin1Char('W'));
            storeAlert(QStringLiteral("Accessories"), items);
            SqlQuery query;
            sqlExec(query, QStringLiteral(
                               "INSERT INTO auctions (parent,pic,ebayid,startedTime,localST,endTime,localET,"
                               "auctiontitle,itemurl,price,buynow,sCurren,bidcount,token,status) SELECT max(id),"
                               "'','','','','','','','','','','','','','new' FROM alerts WHERE name='Accessories'"));
        });
    }
    if (!filled) {
        std::fprintf(stderr, "cannot prepare the data\n");
        return 1;
    }

    XProbe x(context.screen.display());
    Program program(context.installed, home, context.screen, context.service.processId());
    const double shownMs = program.start(x);
    if (shownMs < 0) {
        QFile log(home.path() + QStringLiteral("/program.log"));
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "the window was not shown; the program wrote:\n%s\n", log.readAll().constData());
        return 1;
    }
    const std::string label = scenario.toStdString();
    if (scenario == QLatin1String("start")) {
        context.figures.add("window shown, 100,000 stored rows", shownMs, "ms", "<= 100");
        sleepMs(10000);
        context.figures.add("idle after start-up, service included (PSS)", program.pssMb(true), "MB", "<= 50");
        program.logTree();
        if (context.firstRound)
            context.figures.add("idle CPU after start-up, 30 s", idleCpuPercentOf(program, kIdleMs), "%core", "< 0.5");
        return 0;
    }
    sleepMs(3000);
    if (scenario == QLatin1String("small")) {
        if (!clickAndRead(context, x, program, "40 results", "<= 120"))
            return 1;
        return 0;
    }
    const std::string name = scenario == QLatin1String("served")    ? "5,000, pictures served"
                             : scenario == QLatin1String("refused") ? "5,000, pictures refused"
                                                                    : "5,000 hostile rows";
    const char* target = "<= 150";
    if (!clickAndRead(context, x, program, name, target))
        return 1;
    if (scenario == QLatin1String("hostile"))
        return 0;
    if (scenario == QLatin1String("served")) {
        if (context.firstRound) {
            context.figures.add(name + ": idle CPU, page on screen, 30 s", idleCpuPercentOf(program, kIdleMs), "%core",
                                "< 0.5");
            trayAndBack(context, x, program, name);
        }
        return 0;
    }
    scrollToBottom(context, x, program, name);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--probe") == 0) {
        XProbe x(QString::fromLatin1(argv[2]));
        for (const uint32_t w : x.windowsOf(QByteArray(argv[3]).toLongLong())) {
            const QRect r = x.geometry(w);
            std::printf("%x %s %d,%d %dx%d\n", w, qPrintable(x.title(w)), r.x(), r.y(), r.width(), r.height());
        }
        if (qEnvironmentVariableIsSet("PROBE_CLICK")) {
            const QStringList xy = qEnvironmentVariable("PROBE_CLICK").split(QLatin1Char(','));
            x.click(QPoint(xy[0].toInt(), xy[1].toInt()));
        }
        if (qEnvironmentVariableIsSet("PROBE_PING")) {
            UiPinger pinger(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toLongLong());
            sleepMs(2000);
            std::printf("answers %d longest %.1f\n", pinger.answers(), pinger.longestMs());
        }
        return 0;
    }
    const int rounds = int(numberOption(argc, argv, "--rounds", 3));
    QString only;
    Installed installed;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
        if (qstrcmp(argv[i], "--installed") == 0)
            installed.given = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!install(installed))
        return 1;
    QTemporaryDir work;
    Screen screen;
    if (!screen.start(work.path())) {
        std::fprintf(stderr, "no virtual screen\n");
        return 1;
    }
    test::ServiceProcess service;
    if (!serviceReady(service))
        return 1;
    Figures figures;
    Context context{installed, screen, service, figures};
    int status = 0;
    const QStringList scenarios = only.isEmpty() ? QStringList{QStringLiteral("start"), QStringLiteral("refused"),
                                                               QStringLiteral("served"), QStringLiteral("small"),
                                                               QStringLiteral("hostile")}
                                                 : QStringList{only};
    for (int round = 0; round < rounds; ++round) {
        context.firstRound = round == 0;
        for (const QString& scenario : scenarios) {
            std::printf("round %d, %s\n", round + 1, qPrintable(scenario));
            std::fflush(stdout);
            if (runScenario(context, scenario) != 0) {
                std::fprintf(stderr, "scenario %s failed\n", qPrintable(scenario));
                status = 1;
            }
        }
    }
    figures.print();
    return status;
}

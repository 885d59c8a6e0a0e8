// The time from starting the program to its main window on screen, with an
// empty database and with 100,000 and 1,000,000 stored results. Each round
// starts a fresh process (this program, in its child part) that runs the
// real start-up and says when the window is first exposed; the parent
// times it from the start of the process.
//
//   bench_startup [--rounds N] [--most ROWS]   (defaults 7 and 1000000)
#include "BenchFigures.h"
#include "app/MainWindow.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"
#include "storage/Provisioning.h"
#include "storage/Template.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;

namespace {

constexpr int kDefaultRounds = 7;
constexpr qint64 kDefaultMost = 1000000;
// With 100,000 rows each alert gets 500 results, with 1,000,000 it gets 5,000.
constexpr int kAlerts = 200;
// The one word passed from child to parent over standard output; both sides use this constant, so
// they cannot disagree.
const QByteArray kShown = QByteArrayLiteral("shown");

// Child: the program's own start-up; prints "shown" when the main window is
// first exposed.
class ExposeWatch : public QObject
{
public:
    explicit ExposeWatch(const QWidget& window) : m_window(window) { }

    // Installed on the application, so it sees events for every object. The cast gives null for
    // anything but a QWindow, and the null test matters because windowHandle() is itself null
    // until the native window exists.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* surface = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && !m_told && surface && surface == m_window.windowHandle()
            && surface->isExposed()) {
            m_told = true;
            std::printf("%s\n", kShown.constData());
            // Standard output is a pipe here and so is buffered; without the flush the word would
            // arrive only at exit and the shutdown would be timed too.
            std::fflush(stdout);
            // Queued, so the expose event is still delivered first, and the quit also works if the
            // window is exposed before exec() has begun.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& m_window;
    // A window can be exposed many times; only the first one counts.
    bool m_told = false;
};

int runChild(int argc, char** argv)
{
    prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow window({}, false);
    ExposeWatch watch(window);
    // Must be in place before the window is shown, or the first expose could be missed.
    app.installEventFilter(&watch);
    window.showAtStart();
    const int code = QApplication::exec();
    database::close();
    return code;
}

// Parent: a data folder whose database holds `rows` results.
bool prepare(const QString& home, qint64 rows)
{
    // Lies under home/data, the folder that timedStart gives the child as XDG_DATA_HOME.
    const QString folder = home + QStringLiteral("/data/Quorvel/QuorvelAlert/");
    const QString path = folder + kDatabaseFileName;
    QString error;
    if (!QDir().mkpath(folder) || !writeResourceToFile(path, kTemplateResource, &error))
        return false;
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        // The connection and its query live in this inner block because removeDatabase needs every
        // object using the connection to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        // One transaction around all the inserts, since a commit per row would make a million rows
        // very slow. After a failure the COMMIT is skipped and closing the connection drops the
        // rows.
        ok = ok && query.exec(QStringLiteral("BEGIN"));
        ok = ok && query.prepare(QStringLiteral("INSERT INTO alerts (name, keywords) VALUES (?, ?)"));
        // With no rows wanted, no alerts are added either, so the empty case is the bare template.
        for (int i = 0; ok && rows > 0 && i < kAlerts; ++i) {
            query.addBindValue(QStringLiteral("Alert %1").arg(i));
            query.addBindValue(QStringLiteral("lot %1").arg(i));
            ok = query.exec();
        }
        ok = ok
             && query.prepare(QStringLiteral(
                 "INSERT INTO auctions (parent,ebayid,startedTime,localST,endTime,localET,auctiontitle,itemurl,"
                 "price,buynow,sCurren,bidcount,token,status,pic) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (qint64 i = 0; ok && i < rows; ++i) {
            // Spreads the rows over alert ids 1 to 200: row 0 goes to 1, row 199 to 200, row 200
            // to 1 again. This relies on the alerts above having been numbered from 1.
            const QVariantList values{qint32(1 + i % kAlerts),
                                      QString::number(1000000000LL + i),
                                      QStringLiteral("2009-01-30T18:46:10.000Z"),
                                      QStringLiteral("30/01/2009 19:46:10"),
                                      QStringLiteral("2009-01-31T18:46:10.000Z"),
                                      QStringLiteral("31/01/2009 19:46:10"),
                                      QStringLiteral("Wholesale lot number %1 of assorted goods").arg(i),
                                      QStringLiteral("http://items.example.com/%1").arg(i),
                                      QStringLiteral("12.99"),
                                      QString(),
                                      QStringLiteral("USD"),
                                      QStringLiteral("3"),
                                      QStringLiteral("OTHERTOKEN01"),
                                      QStringLiteral("seen"),
                                      QStringLiteral("pics.example.com/%1.jpg").arg(i)};
            // Binding by position replaces the previous row's values, so the statement is prepared
            // only once.
            for (int v = 0; v < values.size(); ++v)
                query.bindValue(v, values[v]);
            ok = query.exec();
        }
        ok = ok && query.exec(QStringLiteral("COMMIT"));
        if (!ok)
            std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(query.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Milliseconds from starting the program to its window shown; -1 on failure.
double timedStart(const QString& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    child.setProcessEnvironment(environment);
    // Only standard output is captured; the child's error messages go straight to the parent's.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    QByteArray output;
    // The word may arrive in pieces, so output is gathered. The wait fails when the child exits or
    // stays silent for 120 s, which ends the loop without the word and gives -1.
    while (!output.contains(kShown) && child.waitForReadyRead(120000))
        output += child.readAllStandardOutput();
    // Read before waiting for the child to end, so its shutdown is not counted; 412,500,000 ns
    // gives 412.5 ms.
    const double ms = output.contains(kShown) ? clock.nsecsElapsed() / 1e6 : -1;
    // The child must be gone before returning, because the next start may use the same home and
    // database.
    if (!child.waitForFinished(30000))
        child.kill();
    child.waitForFinished();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // Checked before the QCoreApplication below is made, because the child creates its own
        // QApplication and a process may have only one.
        if (qstrcmp(argv[i], "--child") == 0)
            return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int rounds = int(bench::numberOption(argc, argv, "--rounds", kDefaultRounds));
    const qint64 most = bench::numberOption(argc, argv, "--most", kDefaultMost);

    // All databases are made first and their starts taken in turn, round by
    // round: this machine's speed drifts from one minute to the next, and
    // the figures are compared with each other.
    struct Case
    {
        qint64 rows;
        // Deletes its folder when destroyed, so the case owns it until all rounds are done; the
        // pointer lets a Case move into the vector without touching the folder.
        std::unique_ptr<QTemporaryDir> home;
        std::vector<double> times;
    };
    std::vector<Case> cases;
    for (const qint64 rows : {qint64(0), qint64(100000), qint64(1000000)}) {
        // The sizes ascend, so the first one too large ends the list: --most 100000 keeps 0 and
        // 100,000.
        if (rows > most)
            break;
        Case made{rows, std::make_unique<QTemporaryDir>(), {}};
        if (!prepare(made.home->path(), rows))
            return 1;
        timedStart(made.home->path()); // the first start settles the file (log folded in)
        cases.push_back(std::move(made));
    }
    for (int round = 0; round < rounds; ++round) {
        for (Case& each : cases) {
            const double ms = timedStart(each.home->path());
            if (ms < 0) {
                std::fprintf(stderr, "the window was not shown\n");
                return 1;
            }
            each.times.push_back(ms);
        }
    }
    // The first case is the one with no rows, the base for the other targets.
    const double emptyMs = bench::median(cases.front().times);
    for (const Case& each : cases) {
        const QByteArray figure = QStringLiteral("window shown, %1 stored rows").arg(each.rows).toUtf8();
        // Stored rows may cost at most 15% over the empty start: an empty median of 400 ms gives
        // "<= 460". The empty case has no target.
        const QByteArray target = each.rows == 0 ? QByteArray()
                                                 : QByteArray::number(emptyMs * 1.15, 'f', 0).prepend("<= ");
        bench::printFigure(figure.constData(), bench::median(each.times), "ms", target.constData());
    }
    return 0;
}

// A check's writes are all or nothing: a child process runs checks of
// several alerts back to back on a real database file and is killed at a
// random moment; every alert must then hold the rows of exactly one check
// and the file must pass SQLite's integrity check.
#include "QuietCheckSession.h"
#include "SampleAnswer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/CheckSession.h"
#include "checking/ResponseProcessing.h"
#include "storage/Database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kAlerts = 6;
constexpr int kItems = 100;
constexpr int kRounds = 8;
const char* const kChildVariable = "QUORVEL_ATOMICITY_CHILD_DB";

// A status report takes a while, as the real one waits for the window to
// run it: long enough that a kill lands between steps as often as in them.
class SlowStatusSession : public test::QuietCheckSession
{
public:
    SlowStatusSession() : QuietCheckSession(QDateTime(QDate(2020, 6, 15), QTime(12, 0))) { }
    void showStatus(const QString&) override { QThread::msleep(15); }
};

// One check of the alert. Every other check of an alert finds half of its
// items replaced, so the sweep always has rows to delete.
void checkAlert(qint32 alert, int cycle)
{
    const int check = cycle * kAlerts + alert;
    CheckRequest request;
    request.timeWindow = 25056000;
    AuctionItem item;
    item.alertId = alert;
    item.runToken = QStringLiteral("T%1").arg(check, 11, 10, QLatin1Char('0'));
    const qint64 firstId = 1000000LL * alert + (cycle % 2) * (kItems / 2);
    SlowStatusSession session;
    processResponse(sampleAnswer(kItems, firstId, check), QStringLiteral("Alert"), request, item, session);
}

// The child: checks every alert once, says so, then keeps checking until
// it is killed.
int runChild(const QString& path)
{
    QString error;
    if (!database::open(path, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    for (int cycle = 0;; ++cycle) {
        for (qint32 alert = 1; alert <= kAlerts; ++alert)
            checkAlert(alert, cycle);
        if (cycle == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestCheckAtomicity : public QObject
{
    Q_OBJECT
private slots:
    void killedCheckLeavesOneGeneration();
};

void TestCheckAtomicity::killedCheckLeavesOneGeneration()
{
    TemplateDatabase db;
    QVERIFY(db.isOpen());
    const QString path = db.path();
    database::close();

    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        // Somewhere in the middle of a later check's writes.
        QTest::qWait(int(QRandomGenerator::global()->bounded(5, 400)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        const QString name = QStringLiteral("verify%1").arg(round);
        {
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            check.setDatabaseName(path);
            QVERIFY(check.open());
            QSqlQuery query(check);
            QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
            for (qint32 alert = 1; alert <= kAlerts; ++alert) {
                QVERIFY(query.exec(QStringLiteral("SELECT COUNT(DISTINCT token), COUNT(*) FROM auctions "
                                                  "WHERE parent=%1")
                                       .arg(alert)));
                QVERIFY(query.next());
                QVERIFY2(query.value(0).toInt() == 1, qPrintable(QStringLiteral("round %1, alert %2: %3 generations")
                                                                     .arg(round)
                                                                     .arg(alert)
                                                                     .arg(query.value(0).toInt())));
                QCOMPARE(query.value(1).toInt(), kItems);
            }
            check.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

int main(int argc, char** argv)
{
    const QString childDatabase = qEnvironmentVariable(kChildVariable);
    if (!childDatabase.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(childDatabase);
    }
    quorvel::test::TempHome home;
    QCoreApplication app(argc, argv);
    TestCheckAtomicity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_checkatomicity.moc"

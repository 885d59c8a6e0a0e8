// A file-size limit (a shell's "ulimit -f") reached while the database grows:
// the system ends such a program with SIGXFSZ and no word. The program turns
// it into a failed write it can tell, and the database stays whole.
#include "RecordingSession.h"
#include "TempHome.h"
#include "checking/ResponseProcessing.h"
#include "platform/FileSizeLimit.h"
#include "storage/Database.h"
#include "storage/DatabaseTrouble.h"
#include "storage/SqlQuery.h"
#include "storage/Template.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sys/resource.h>

using namespace quorvel;

namespace {

constexpr rlim_t kLimitBytes = 256 * 1024;
const QString kChild = QStringLiteral("--grow");
const QString kCheckingChild = QStringLiteral("--check");

// A search answer of `count` items, each inside a window of a day.
QString answerOf(int count, int from)
{
    QString items;
    for (int i = from; i < from + count; ++i)
        items += QStringLiteral("<Item><ItemID>%1</ItemID><Title>%2</Title><ConvertedCurrentPrice currencyID=\"USD\">"
                                "1.00</ConvertedCurrentPrice><StartTime>2009-01-30T18:49:10.000Z</StartTime>"
                                "<EndTime>2009-01-31T18:49:10.000Z</EndTime></Item>")
                     .arg(i)
                     .arg(QString(300, QLatin1Char('t')));
    return QStringLiteral("<R><Timestamp>2009-01-31T18:45:10.000Z</Timestamp><Ack>Success</Ack><B/><V/><S><L>") + items
           + QStringLiteral("</L></S><TotalItems>%1</TotalItems></R>").arg(count);
}

// In the child: checks of an alert until its results no longer fit under
// the limit; the notices the user would read.
int checkUntilRefused(const QString& path)
{
    failWritesPastTheFileSizeLimit();
    if (!writeResourceToFile(path, kTemplateResource) || !database::open(path))
        return 2;
    CheckRequest request;
    request.timeWindow = 86400;
    for (int check = 0; check < 100; ++check) {
        test::RecordingSession session;
        AuctionItem item;
        item.alertId = 1;
        item.runToken = QStringLiteral("RUN%1").arg(check, 9, 10, QLatin1Char('0'));
        // Each check brings the items of the ones before and more.
        processResponse(answerOf(100 * (check + 1), 0), QStringLiteral("Lots"), request, item, session);
        const QStringList refused = session.calls.filter(QStringLiteral("could not be stored"));
        if (!refused.isEmpty()) {
            std::printf("%s\n", qPrintable(refused.join(QLatin1Char('\n'))));
            database::close();
            return 0;
        }
    }
    return 3;
}

// In the child: what the program does at its start (or not), then results
// stored until the database refuses one; what the user would read.
int growUntilRefused(const QString& path, bool asTheProgramDoes)
{
    if (asTheProgramDoes)
        failWritesPastTheFileSizeLimit();
    if (!writeResourceToFile(path, kTemplateResource) || !database::open(path))
        return 2;
    SqlQuery query;
    for (int i = 0; i < 100000; ++i) {
        if (!sqlExec(query,
                     QStringLiteral("INSERT into auctions (parent, ebayid, auctiontitle, status) VALUES (:S0, "
                                    ":S1, :S2, :S3)"),
                     {qint32(1), QString::number(i), QString(500, QLatin1Char('t')), QStringLiteral("new")})) {
            std::printf("refused after %d rows\n%s\n", i, qPrintable(databaseTroubleText(path, QString())));
            database::close();
            return 0;
        }
    }
    return 3;
}

} // namespace

class TestFileSizeLimit : public QObject
{
    Q_OBJECT

private slots:
    void limitReachedWhileTheDatabaseGrows_data();
    void limitReachedWhileTheDatabaseGrows();
    void limitReachedDuringACheckIsTold();
};

void TestFileSizeLimit::limitReachedWhileTheDatabaseGrows_data()
{
    QTest::addColumn<bool>("asTheProgramDoes");
    QTest::newRow("the system's default: killed without a word") << false;
    QTest::newRow("as the program starts: a refused write, told") << true;
}

void TestFileSizeLimit::limitReachedWhileTheDatabaseGrows()
{
    QFETCH(bool, asTheProgramDoes);
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("DB.mdb"));
    QProcess child;
    child.setChildProcessModifier([] {
        const rlimit limit{kLimitBytes, kLimitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {kChild, database, asTheProgramDoes ? QStringLiteral("1") : QStringLiteral("0")});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    if (!asTheProgramDoes) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(output.isEmpty());
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("cannot grow")) && output.contains(QStringLiteral("ulimit -f")),
                 qPrintable(output));
    }
    // Whole either way, with every row it took.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(database);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM auctions")) && query.next());
        QVERIFY(query.value(0).toInt() > 10);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
}

// A check that runs into the limit tells so in its notice, and the program
// (here the child) goes on.
void TestFileSizeLimit::limitReachedDuringACheckIsTold()
{
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("DB.mdb"));
    QProcess child;
    child.setChildProcessModifier([] {
        const rlimit limit{kLimitBytes, kLimitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(), {kCheckingChild, database});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("limit on the size of files the program was started with")),
             qPrintable(output));
}

int main(int argc, char** argv)
{
    quorvel::test::TempHome home;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == kChild)
        return growUntilRefused(arguments.at(2), arguments.at(3) == QLatin1String("1"));
    if (arguments.size() == 3 && arguments.at(1) == kCheckingChild)
        return checkUntilRefused(arguments.at(2));
    TestFileSizeLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_size_limit.moc"

// A file-size limit (a shell's "ulimit -f") reached while the database grows:
// the system ends such a program with SIGXFSZ and no word. The program turns
// it into a failed write it can tell, and the database stays whole.
#include "TempHome.h"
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

int main(int argc, char** argv)
{
    quorvel::test::TempHome home;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == kChild)
        return growUntilRefused(arguments.at(2), arguments.at(3) == QLatin1String("1"));
    TestFileSizeLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_size_limit.moc"

/*
 * Checks the way from the command line to an open database: how arguments become start options or
 * a printed answer, how an update marker and a settings reset interact, and how a data folder's
 * database is opened, replaced or refused. Table-driven tests take their rows from the slot of the
 * same name ending in _data. Each database test has a temporary folder of its own, but the
 * connection behind database::isOpen() is shared by the process, so a test that opens it also
 * closes it. The lock is made for the folder first and then handed to openDatabaseAtStart.
 */
#include "TempHome.h"
#include "app/InfoRequest.h"
#include "app/Startup.h"
#include "platform/DataFolderFiles.h"
#include "platform/SettingsStore.h"
#include "storage/Database.h"
#include "storage/InstanceLock.h"
#include "storage/SqlQuery.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

// addColumn and QFETCH carry values in a QVariant, which needs these types registered. The macro
// must stand outside any namespace and before the first column that uses the type.
Q_DECLARE_METATYPE(quorvel::StartOptions)
Q_DECLARE_METATYPE(quorvel::MarkerOutcome)

namespace {

// Both flags default to false, so a row states only what differs: options(Log::Tcp) expects the
// TCP log, no minimizing and no reset.
StartOptions options(StartOptions::Log log, bool minimized = false, bool reset = false)
{
    StartOptions result;
    result.log = log;
    result.startMinimized = minimized;
    result.resetSettings = reset;
    return result;
}

// A failing QVERIFY returns from this helper only: the failure is recorded, but the calling test
// runs on.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstArgumentDecides_data()
    {
        using Log = StartOptions::Log;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartOptions>("expected");
        QTest::newRow("none") << QStringList{} << options(Log::Off);
        QTest::newRow("-dev") << QStringList{QStringLiteral("-dev")} << options(Log::Tcp);
        QTest::newRow("-minimize") << QStringList{QStringLiteral("-minimize")} << options(Log::Off, true);
        QTest::newRow("/x resets and logs to file")
            << QStringList{QStringLiteral("/x")} << options(Log::File, false, true);
        QTest::newRow("capitals are another word") << QStringList{QStringLiteral("-MINIMIZE")} << options(Log::File);
        QTest::newRow("anything else logs to file") << QStringList{QStringLiteral("hello")} << options(Log::File);
        // A list holding one empty string is not an empty list: it counts as an unknown word and
        // logs to file, while the row "none" leaves the log off.
        QTest::newRow("empty first argument") << QStringList{QString()} << options(Log::File);
        QTest::newRow("/X is not /x") << QStringList{QStringLiteral("/X")} << options(Log::File);
        QTest::newRow("second argument ignored")
            << QStringList{QStringLiteral("-dev"), QStringLiteral("-minimize")} << options(Log::Tcp);
        QTest::newRow("-minimize second has no effect")
            << QStringList{QStringLiteral("/x"), QStringLiteral("-minimize")} << options(Log::File, false, true);
        // The word is compared untrimmed, so one leading blank makes it unknown and startMinimized
        // stays false.
        QTest::newRow("blanks around the word") << QStringList{QStringLiteral(" -minimize")} << options(Log::File);
    }

    void firstArgumentDecides()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartOptions, expected);
        const StartOptions actual = startOptionsFor(arguments);
        // Compared field by field, so a failure points at the field that differs.
        QCOMPARE(int(actual.log), int(expected.log));
        QCOMPARE(actual.startMinimized, expected.startMinimized);
        QCOMPARE(actual.resetSettings, expected.resetSettings);
    }

    // Questions about the program are answered wherever they stand and end
    // the run; everything else starts it.
    void questionsAboutTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expected");
        // The column holds plain ints, so InfoRequest needs no metatype declaration.
        const int none = int(InfoRequest::None);
        const int usage = int(InfoRequest::Usage);
        const int version = int(InfoRequest::Version);
        QTest::newRow("none") << QStringList{} << none;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
        QTest::newRow("after -minimize") << QStringList{QStringLiteral("-minimize"), QStringLiteral("--help")} << usage;
        // -v comes first and still loses, so the order of the arguments does not decide between
        // the two.
        QTest::newRow("usage wins") << QStringList{QStringLiteral("-v"), QStringLiteral("-h")} << usage;
        QTest::newRow("-minimize starts") << QStringList{QStringLiteral("-minimize")} << none;
        QTest::newRow("/x starts") << QStringList{QStringLiteral("/x")} << none;
        QTest::newRow("capitals are another word") << QStringList{QStringLiteral("-H")} << none;
        QTest::newRow("no abbreviation") << QStringList{QStringLiteral("--vers")} << none;
    }

    void questionsAboutTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expected);
        const InfoRequest request = infoRequestFor(arguments);
        QCOMPARE(int(request), expected);
        // Both sides are bools: the text must be empty for None and filled for the other two
        // requests.
        QCOMPARE(infoText(request).isEmpty(), request == InfoRequest::None);
        // Independent of the row. Only the leading "1." is fixed, so a new minor version does not
        // break the test.
        QVERIFY(infoText(InfoRequest::Version).startsWith(QStringLiteral("quorvel-alert 1.")));
        QVERIFY(infoText(InfoRequest::Usage).startsWith(QStringLiteral("Usage: quorvel-alert ")));
    }

    void markerAndReset_data()
    {
        QTest::addColumn<bool>("markerPresent");
        QTest::addColumn<bool>("resetRequested");
        QTest::addColumn<MarkerOutcome>("outcome");
        QTest::addColumn<bool>("dlcatsKept");
        QTest::newRow("/x resets") << false << true << MarkerOutcome::SettingsReset << false;
        // The marker outranks the reset: with both present only the marker goes and dlcats
        // survives. The same /x without a marker deletes dlcats.
        QTest::newRow("/x right after an update") << true << true << MarkerOutcome::MarkerRemoved << true;
        QTest::newRow("marker without /x") << true << false << MarkerOutcome::MarkerRemoved << true;
        QTest::newRow("plain start") << false << false << MarkerOutcome::Nothing << true;
    }

    void markerAndReset()
    {
        QFETCH(bool, markerPresent);
        QFETCH(bool, resetRequested);
        QFETCH(MarkerOutcome, outcome);
        QFETCH(bool, dlcatsKept);

        QTemporaryDir data;
        const QString folder = data.path() + QLatin1Char('/');
        const QString marker = folder + kUpdateMarkerName;
        if (markerPresent)
            touch(marker);
        // The function under test is given no store, so it must reach these same settings by
        // itself. Both values are written anew for each row, because the reset row deletes dlcats.
        SettingsStore store;
        store.writeString(keys::kProgram, QStringLiteral("dlcats"), QStringLiteral("01/02/2026"));
        store.writeString(keys::kProgram, QStringLiteral("alerts"), QStringLiteral("Alert2"));

        QCOMPARE(clearUpdateMarkerOrReset(folder, resetRequested), outcome);
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(store.valueExists(keys::kProgram, QStringLiteral("dlcats")), dlcatsKept);
        // The reset forgets only the download date; the sound choice stays.
        QCOMPARE(store.readString(keys::kProgram, QStringLiteral("alerts")), QStringLiteral("Alert2"));
    }

    void resetWithoutKeyCreatesNothing()
    {
        // Other rows leave the program key behind in the usual settings, so this case needs an
        // empty location to start without one.
        QTemporaryDir settings;
        SettingsStore::setLocation(settings.path());
        QTemporaryDir data;
        // Having nothing to delete still counts as a reset; the next check makes sure the attempt
        // did not create the key.
        QCOMPARE(clearUpdateMarkerOrReset(data.path() + QLatin1Char('/'), true), MarkerOutcome::SettingsReset);
        QVERIFY(!SettingsStore().keyExists(keys::kProgram));
        // The location is static and would otherwise go on naming a folder that is deleted when
        // this test ends.
        SettingsStore::setLocation(QString());
    }

    void firstStartWritesTheTemplateAndOpens()
    {
        QTemporaryDir data;
        // Two levels below the temporary folder, neither of which exists yet, so createDataFolder
        // has to make both.
        const QString folder = data.path() + QStringLiteral("/Quorvel/QuorvelAlert/");
        QVERIFY(createDataFolder(folder));
        InstanceLock lock(folder);
        QString error;
        QVERIFY2(openDatabaseAtStart(folder, lock, &error), qPrintable(error));
        QVERIFY(QFile::exists(folder + QStringLiteral("DB.mdb")));
        QVERIFY(database::isOpen());
        SqlQuery query;
        sqlSelect(query, QStringLiteral("SELECT * FROM alerts ORDER BY name ASC"));
        QCOMPARE(query.rowCount(), 0);
        // Only the name is given, so the template must let every other column of alerts be left
        // out.
        sqlExec(query, QStringLiteral("INSERT into alerts (name) VALUES (:S0)"), {QStringLiteral("lamps")});
        sqlSelect(query, QStringLiteral("SELECT name FROM alerts"));
        QCOMPARE(query.rowCount(), 1);
        // The next test expects no open database, and the connection would outlive this function.
        database::close();
        // The first lock object is still alive here, yet a second one with no time to wait gets
        // the exclusive start-up: opening the database must have given it up.
        QVERIFY(!lock.startUpExclusive());
        // Another copy may start at once.
        QVERIFY(InstanceLock(folder, std::chrono::milliseconds(0)).startUpExclusive());
    }

    void unwritableFolderFailsWithItsCause()
    {
        QTemporaryDir data;
        // A file where the data folder should be: no folder can be made there.
        const QString blocked = data.path() + QStringLiteral("/Quorvel");
        // A path below a regular file cannot be created whatever the user's rights, so this fails
        // even when the tests run as root.
        touch(blocked);
        const QString folder = blocked + QStringLiteral("/QuorvelAlert/");
        QVERIFY(!createDataFolder(folder));
        InstanceLock lock(folder, std::chrono::milliseconds(0));
        QString error;
        // Called although the folder is missing: it has to fail by itself, fill in the error and
        // leave no connection open.
        QVERIFY(!openDatabaseAtStart(folder, lock, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!database::isOpen());
    }

    // Kept aside as it is, and the program goes on with a fresh database.
    void notADatabaseIsSetAsideAndAFreshOneOpened()
    {
        QTemporaryDir data;
        const QString folder = data.path() + QLatin1Char('/');
        QFile file(folder + QStringLiteral("DB.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file of x bytes lacks the header that SQLite files begin with. Its size is checked
        // again on the copy set aside.
        file.write(QByteArray(8192, 'x'));
        file.close();
        InstanceLock lock(folder);
        QString error;
        QString notice;
        QVERIFY2(openDatabaseAtStart(folder, lock, &error, &notice), qPrintable(error));
        QVERIFY2(notice.contains(QStringLiteral("is not a database")), qPrintable(notice));
        // The wildcard covers the part of the name that this test leaves open; exactly one file
        // may match.
        const QStringList aside = QDir(folder).entryList({QStringLiteral("DB damaged *.mdb")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(folder + aside.first()).size(), 8192);
        QVERIFY(database::isOpen());
        database::close();
        QVERIFY(!lock.startUpExclusive());
    }

    // A sound SQLite file without the program's tables is refused, not set aside like a file that
    // is no database: the start fails, and the error names the tables.
    void foreignDatabaseIsReportedAndLeftAlone()
    {
        QTemporaryDir data;
        const QString folder = data.path() + QLatin1Char('/');
        const QString path = folder + QStringLiteral("DB.mdb");
        {
            // The connection has its own name to keep it apart from the program's. The block
            // destroys the object before removeDatabase, which requires that no QSqlDatabase still
            // uses the connection.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        const qint64 size = QFileInfo(path).size();
        InstanceLock lock(folder);
        QString error;
        QString notice;
        QVERIFY(!openDatabaseAtStart(folder, lock, &error, &notice));
        QVERIFY2(error.contains(QStringLiteral("missing tables: alerts, auctions, categories")), qPrintable(error));
        // A notice tells of a file set aside, which must not happen here.
        QVERIFY(notice.isEmpty());
        QVERIFY(!database::isOpen());
        QCOMPARE(QFileInfo(path).size(), size);
    }
};

QUORVEL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"

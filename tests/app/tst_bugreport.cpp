/*
 * Checks the bug report from its parts up to the finished program: log lines are read, text is
 * cleaned for a terminal, the database is tested, and the results are gathered, composed, shown in
 * a window and printed by a separate executable. The two tests that start the executable share the
 * data folder of one TempHome made in main. What one of them leaves there is seen by the other, so
 * the log and database in it must be removed or rewritten.
 */
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "base/ProgramVersion.h"
#include "bugreport/BugReport.h"
#include "bugreport/BugReportWindow.h"
#include "storage/Database.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Both ends are included, and a file already there is emptied first. A failed QVERIFY returns from
// this helper only: the test is marked as failed, but its caller runs on.
void writeLines(const QString& path, int from, int to, const char* ending = "\n")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int line = from; line <= to; ++line)
        file.write(QByteArray("line ") + QByteArray::number(line) + ending);
}

// Builds the lines writeLines puts in a file for the same range, without their endings, to serve
// as the expected result.
QStringList numberedLines(int from, int to)
{
    QStringList lines;
    for (int line = from; line <= to; ++line)
        lines << QStringLiteral("line %1").arg(line);
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a matching _data function
// once for each of its rows.
class TestBugReport : public QObject
{
    Q_OBJECT
public:
    explicit TestBugReport(TempHome* home) : m_home(home) { }

private slots:
    void lastLogLines_data();
    void lastLogLines();
    void onlyTheTailOfALongLogIsRead();
    void forTerminalStripsControls_data();
    void forTerminalStripsControls();
    void printedReportSurvivesHostileFiles_data();
    void printedReportSurvivesHostileFiles();
    void integrityOfASoundDatabase();
    void integrityOfADamagedDatabase();
    void integrityWithoutADatabase();
    void reportGathersEverything();
    void windowCopiesAndSaves();
    void programShowsItsReport();

private:
    // Not owned; main keeps it alive for longer than this object.
    TempHome* m_home;
};

void TestBugReport::lastLogLines_data()
{
    QTest::addColumn<int>("currentLines"); // 0: no file
    QTest::addColumn<int>("rotatedLines"); // 0: no file
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no log") << 0 << 0 << QStringList{};
    QTest::newRow("short log, whole") << 5 << 0 << numberedLines(1, 5);
    // 450 - 200 + 1 = 251 is the first line kept.
    QTest::newRow("long log, its last 200") << 450 << 0 << numberedLines(251, 450);
    // The 30 current lines leave room for 170 rotated ones, 231 to 400.
    QTest::newRow("rotated just now, older lines first")
        << 30 << 400 << (numberedLines(231, 400) + numberedLines(1, 30));
    // Exactly 200 lines is the boundary: nothing is left to fill from the rotated log.
    QTest::newRow("current log long enough, rotated one unread") << 200 << 50 << numberedLines(1, 200);
}

void TestBugReport::lastLogLines()
{
    QFETCH(int, currentLines);
    QFETCH(int, rotatedLines);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.sil"));
    // The current log gets CRLF endings and the rotated one plain LF; the expected lines hold
    // neither, so both must be stripped.
    if (currentLines > 0)
        writeLines(log, 1, currentLines, "\r\n");
    if (rotatedLines > 0)
        writeLines(log + QStringLiteral(".1"), 1, rotatedLines);

    QCOMPARE(quorvel::lastLogLines(log, kBugReportLogLines), expected);
}

void TestBugReport::onlyTheTailOfALongLogIsRead()
{
    // 30 MB of log: its last lines come from its last bytes only.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.sil"));
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray padding(200, '.');
        // A line takes about 212 bytes, 200 of them padding, so the file comes to nearly 32 MB.
        for (int line = 1; line <= 150000; ++line)
            file.write("line " + QByteArray::number(line) + ' ' + padding + '\n');
    }
    QVERIFY(QFileInfo(log).size() > 30'000'000);
    const QStringList lines = quorvel::lastLogLines(log, kBugReportLogLines);
    QCOMPARE(lines.size(), kBugReportLogLines);
    // 150000 - 200 + 1 = 149801. The space after the number keeps a longer number with the same
    // first digits from matching.
    QVERIFY(lines.first().startsWith(QStringLiteral("line 149801 ")));
    QVERIFY(lines.last().startsWith(QStringLiteral("line 150000 ")));
}

void TestBugReport::forTerminalStripsControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain lines and tabs kept") << "a\tb\nc\n"
                                               << "a\tb\nc\n";
    // Each control character becomes one U+FFFD, so BEL followed by ESC gives two in a row, and
    // the printable rest of the sequence stays.
    QTest::newRow("escape sequence") << "\x1b]0;owned\x07\x1b[2Jx"
                                     << "\uFFFD]0;owned\uFFFD\uFFFD[2Jx";
    // Unlike tab and line feed, these move the cursor back over text already shown.
    QTest::newRow("carriage return and backspace") << "ok\rbad\b"
                                                   << "ok\uFFFDbad\uFFFD";
    // U+009B is the one-character form of ESC [, so replacing ESC alone would let this sequence
    // through.
    QTest::newRow("C1 control sequence introducer") << QStringLiteral("\u009B31m") << QStringLiteral("\uFFFD31m");
    QTest::newRow("delete") << QStringLiteral("a\u007Fb") << QStringLiteral("a\uFFFDb");
}

void TestBugReport::forTerminalStripsControls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(forTerminal(text), shown);
}

void TestBugReport::printedReportSurvivesHostileFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("log is a FIFO") << "fifo log";
    QTest::newRow("log links to /dev/zero") << "zero log";
    QTest::newRow("rotated log is a FIFO") << "fifo rotated";
    QTest::newRow("database is a FIFO") << "fifo database";
    QTest::newRow("database links to /dev/zero") << "zero database";
    QTest::newRow("log with escape sequences") << "escapes";
}

void TestBugReport::printedReportSurvivesHostileFiles()
{
    QFETCH(QString, what);
    const QString program = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/quorvel-bugreport");
    const QString dataFolder = m_home->dataFolder();
    const QString logs = dataFolder + QStringLiteral("_logs/");
    QVERIFY(QDir(logs).removeRecursively());
    QVERIFY(QDir().mkpath(logs));
    const QString log = logs + QStringLiteral("log.sil");
    const QString database = dataFolder + QStringLiteral("DB.mdb");
    QFile::remove(database);
    // Runs on every way out, also when a QVERIFY returns early; programShowsItsReport expects no
    // database in this same folder. For a link, remove deletes the link and not its target.
    const auto cleanUp = qScopeGuard([&] {
        QDir(logs).removeRecursively();
        QFile::remove(database);
    });
    // Opening a FIFO for reading normally blocks until a writer opens it, and here none ever does,
    // so a plain open would hang the reporter.
    const auto fifo = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    if (what == QStringLiteral("fifo log"))
        QVERIFY(fifo(log));
    else if (what == QStringLiteral("zero log"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), log));
    else if (what == QStringLiteral("fifo rotated")) {
        writeLines(log, 1, 3);
        QVERIFY(fifo(log + QStringLiteral(".1")));
    } else if (what == QStringLiteral("fifo database"))
        QVERIFY(fifo(database));
    else if (what == QStringLiteral("zero database"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), database));
    else {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // C2 9B is U+009B in UTF-8. The literal is split after it because a hex escape takes in
        // all hex digits that follow, and 31 would become part of it.
        file.write("line 1\n\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                   "31mred\n");
    }

    QProcess printing;
    printing.start(program, {QStringLiteral("--print")});
    QVERIFY(printing.waitForStarted());
    // The result is kept so that a hanging child can be killed before QVERIFY2 leaves the
    // function.
    const bool ended = printing.waitForFinished(20000);
    if (!ended)
        printing.kill();
    QVERIFY2(ended, "the bug reporter hung on a file that is no regular file");
    const QByteArray report = printing.readAllStandardOutput();
    QVERIFY(report.contains((QStringLiteral("Version: ") + kProgramVersion).toUtf8()));
    // Catches a reader that takes in a great deal of the endless /dev/zero before it stops.
    QVERIFY2(report.size() < 1024 * 1024, "the report grew with what it read");
    QVERIFY(!report.contains('\x1b'));
    QVERIFY(!report.contains('\x07'));
    QVERIFY(!report.contains("\xc2\x9b"));
    // Only the control character goes; the text after it must still reach the report.
    if (what == QStringLiteral("escapes"))
        QVERIFY(report.contains("31mred\n"));
    if (what.endsWith(QStringLiteral("database")))
        QVERIFY(report.contains("is no regular file"));
}

void TestBugReport::integrityOfASoundDatabase()
{
    TemplateDatabase database;
    QVERIFY(database.isOpen());
    QCOMPARE(databaseIntegrity(database.path()), QStringLiteral("ok"));
}

void TestBugReport::integrityOfADamagedDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DB.mdb"));
    {
        TemplateDatabase database;
        // Closed so that the copy is taken from a file this connection no longer uses. Before ::
        // only namespaces and types are looked up, so this means the namespace and not the local
        // variable.
        database::close();
        QVERIFY(QFile::copy(database.path(), path));
    }
    // Scribble over the pages after the header.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The overwrite covers bytes 4096 to 8191, so a larger file is damaged inside and does not
    // grow.
    QVERIFY(file.size() > 8192);
    // SQLite's header, the first 100 bytes, stays intact, so the damage has to be found in the
    // contents behind it.
    file.seek(4096);
    file.write(QByteArray(4096, '\x5A'));
    file.close();

    const QString result = databaseIntegrity(path);
    QVERIFY2(result != QStringLiteral("ok") && !result.isEmpty(), qPrintable(result));
}

void TestBugReport::integrityWithoutADatabase()
{
    QTemporaryDir dir;
    QVERIFY(databaseIntegrity(dir.filePath(QStringLiteral("DB.mdb"))).startsWith(QStringLiteral("no database")));
}

void TestBugReport::reportGathersEverything()
{
    TemplateDatabase database;
    QDir().mkpath(database.folder() + QStringLiteral("_logs"));
    writeLines(database.folder() + QStringLiteral("_logs/log.sil"), 1, 250);

    const BugReportFacts facts = gatherBugReport(QStringLiteral("Quorvel Alert"), database.folder());
    QCOMPARE(facts.version, kProgramVersion);
    QCOMPARE(facts.integrity, QStringLiteral("ok"));
    QCOMPARE(facts.logTail.size(), 200);
    QVERIFY(!facts.system.isEmpty());

    const QString report = composeBugReport(facts);
    QVERIFY(report.startsWith(QStringLiteral("Quorvel Alert bug report")));
    QVERIFY(report.contains(QStringLiteral("Version: ") + kProgramVersion));
    QVERIFY(report.contains(QStringLiteral("Database integrity check:\nok")));
    QVERIFY(report.contains(QStringLiteral("line 51\n")));
    QVERIFY(!report.contains(QStringLiteral("line 50\n")));
    QVERIFY(report.endsWith(QStringLiteral("line 250\n")));
}

void TestBugReport::windowCopiesAndSaves()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    BugReportWindow window(QStringLiteral("the report\nline two"));
    // Gives the path without a file dialog. The lambda holds target by reference, so target must
    // be declared before window to outlive it.
    window.setSavePathChooser([&](QWidget*) { return target; });

    window.copyReport();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the report\nline two"));
    QVERIFY(window.saveReport());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compared as bytes: nothing may be added, not even a final line break.
    QCOMPARE(saved.readAll(), QByteArray("the report\nline two"));
    // The user may not change what is reported.
    QVERIFY(window.findChild<QPlainTextEdit*>(QStringLiteral("edReport"))->isReadOnly());

    // An empty path means no place was chosen, and saveReport must then return false.
    window.setSavePathChooser([](QWidget*) { return QString(); });
    QVERIFY(!window.saveReport());
}

void TestBugReport::programShowsItsReport()
{
    // The real program, as "Report a bug" starts it beside the program file.
    const QString program = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/quorvel-bugreport");
    QVERIFY2(QFile::exists(program), qPrintable(program));
    const QString dataFolder = m_home->dataFolder();
    QVERIFY(QDir().mkpath(dataFolder + QStringLiteral("_logs")));
    writeLines(dataFolder + QStringLiteral("_logs/log.sil"), 1, 3);

    QProcess printing;
    printing.start(program, {QStringLiteral("--print")});
    QVERIFY(printing.waitForFinished(20000));
    const QString report = QString::fromUtf8(printing.readAllStandardOutput());
    QVERIFY2(report.contains(QStringLiteral("Version: ") + kProgramVersion), qPrintable(report));
    // The child finds the log written above, so it resolves the same data folder as this process.
    QVERIFY(report.contains(QStringLiteral("line 3\n")));
    QVERIFY(report.contains(QStringLiteral("no database at ")));

    QProcess shown;
    shown.start(program, {QStringLiteral("-run")});
    QVERIFY(shown.waitForStarted());
    // The window stays up until the user closes it.
    QVERIFY(!shown.waitForFinished(1500));
    shown.kill();
    // Destroying a QProcess that is still running gives a warning, so the end of the killed one is
    // awaited.
    shown.waitForFinished();
}

int main(int argc, char** argv)
{
    // Declared first, so it exists before the application starts and is destroyed after everything
    // that uses it.
    TempHome home;
    QApplication app(argc, argv);
    TestBugReport tc(&home);
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_bugreport.moc"

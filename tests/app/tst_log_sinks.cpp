/*
 * Runs the program's log into real files and a local TCP server and checks what arrives there. A
 * file test starts a sink, logs through the usual calls, stops the log and reads the file back,
 * while the TCP tests play the viewer themselves or leave its port empty. Whether a log is running
 * is state shared by the whole process, so cleanup ends it after each test. The size tests rely on
 * the log keeping one previous file, named with ".1", beside the current one.
 */
#include "TempHome.h"
#include "base/LogScope.h"
#include "base/LogSinks.h"
#include "base/Logging.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

// A file that cannot be opened reads as empty. A check that some text is present then fails as it
// should, but a check that text is absent would pass, so it needs a positive check beside it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Outside the unnamed namespace so its scope name reads plainly in the log.
static void logSomethingOfEveryKind()
{
    // Accounts for two lines, Enter and Leave. It is declared first so that the three calls below
    // fall between them.
    QUORVEL_LOG_SCOPE(lcChecking);
    logMessage(lcChecking, QStringLiteral("fetching page"));
    logValue(lcNet, QStringLiteral("proxyport"), 8080);
    logError(lcStorage, QStringLiteral("no such table: auctions"));
}

class TestLogSinks : public QObject
{
    Q_OBJECT

private slots:
    // Runs even when a QVERIFY has left the test early, so a log that is still running cannot leak
    // into the next test.
    void cleanup() { stopLog(); }

    void offUnlessStarted()
    {
        QVERIFY(!logActive());
        QVERIFY(!lcApp().isInfoEnabled());
        QVERIFY(!lcChecking().isDebugEnabled());
    }

    void fileHoldsScopesMessagesValuesAndErrors()
    {
        QTemporaryDir dir;
        // The _logs folder does not exist in the fresh temporary folder, so a successful start
        // also shows that the folder was made.
        const QString path = dir.path() + QStringLiteral("/_logs/log.sil");
        QVERIFY(startFileLog(path));
        logSomethingOfEveryKind();
        stopLog();
        logMessage(lcApp, QStringLiteral("after the end"));

        const QByteArray log = readAll(path);
        QVERIFY(log.contains("Enter void logSomethingOfEveryKind()"));
        QVERIFY(log.contains("Leave void logSomethingOfEveryKind()"));
        QVERIFY(log.contains("[quorvel.checking] fetching page"));
        QVERIFY(log.contains("[quorvel.net] proxyport = 8080"));
        QVERIFY(log.contains("error [quorvel.storage] no such table: auctions"));
        QVERIFY(!log.contains("after the end"));
        QVERIFY(!lcApp().isInfoEnabled());
    }

    void fileNeverPassesItsCap()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/log.sil");
        QVERIFY(startFileLog(path));
        const QString filler(200, QLatin1Char('x'));
        qint64 written = 0;
        int line = 0;
        // Each line is counted as 240 bytes, 200 of filler and an estimated 40 for the rest. The
        // loop ends at one and a half times the cap, enough to fill a file of half the cap more
        // than once.
        while (written < kLogFileMaxBytes + kLogFileMaxBytes / 2) {
            logMessage(lcApp, QStringLiteral("line %1 %2").arg(++line).arg(filler));
            written += filler.size() + 40;
        }
        logMessage(lcApp, QStringLiteral("the last line"));
        stopLog();

        const qint64 size = QFileInfo(path).size();
        // Current and previous file may each take half the cap, which keeps the pair within the
        // whole of it.
        QVERIFY2(size <= kLogFileMaxBytes / 2, qPrintable(QString::number(size)));
        QVERIFY(size > 0);
        QVERIFY(readAll(path).contains("the last line"));
        const QString previous = path + QStringLiteral(".1");
        QVERIFY(QFileInfo(previous).size() <= kLogFileMaxBytes / 2);
        // The previous file must have been nearly full when it was set aside. The lines are far
        // shorter than 1024 bytes, so an early change of files would show here.
        QVERIFY(QFileInfo(previous).size() > kLogFileMaxBytes / 2 - 1024);
        QVERIFY(size + QFileInfo(previous).size() <= kLogFileMaxBytes);
        // Older content is dropped: no third file may pile up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void oversizedFilesOfAnEarlierRunAreBroughtUnderTheCap()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/log.sil");
        const QString previous = path + QStringLiteral(".1");
        // Together the two files hold 6000 bytes, more than the 4000 allowed below, so the new run
        // has to shed old content as well as limit its own.
        for (const QString& name : {path, previous}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'o'));
        }
        QVERIFY(startFileLog(path, 4000));
        logMessage(lcApp, QStringLiteral("this run"));
        stopLog();
        QVERIFY(readAll(path).contains("this run"));
        QVERIFY(QFileInfo(path).size() + QFileInfo(previous).size() <= 4000);
    }

    void restartAppendsUnderTheCap()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/log.sil");
        QVERIFY(startFileLog(path, 300));
        logMessage(lcApp, QStringLiteral("first run"));
        stopLog();
        QVERIFY(startFileLog(path, 300));
        logMessage(lcApp, QStringLiteral("second run"));
        stopLog();
        // Reads the current file alone, so a start that emptied it or moved it aside would lose
        // "first run" here.
        const QByteArray log = readAll(path);
        QVERIFY(log.contains("first run"));
        QVERIFY(log.contains("second run"));
    }

    void unopenableFileLeavesLoggingOff()
    {
        QTemporaryDir dir;
        // A plain file takes the name the log folder needs. This makes the start fail whatever
        // rights the test runs with, unlike a folder made read-only.
        QFile blocker(dir.path() + QStringLiteral("/_logs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!startFileLog(dir.path() + QStringLiteral("/_logs/log.sil")));
        QVERIFY(!logActive());
        QVERIFY(!lcApp().isInfoEnabled());
    }

    void tcpViewerReceivesLines()
    {
        QTcpServer viewer;
        QVERIFY(viewer.listen(QHostAddress::LocalHost));
        startTcpLog(QStringLiteral("127.0.0.1"), viewer.serverPort());
        // No event loop runs between the start and these calls, so lines logged before the viewer
        // has accepted the connection must reach it too.
        logSomethingOfEveryKind();

        QTRY_VERIFY(viewer.hasPendingConnections());
        QTcpSocket* connection = viewer.nextPendingConnection();
        QByteArray received;
        // TCP may deliver the text in pieces, so every retry adds to what has already been read.
        QTRY_VERIFY((received += connection->readAll()).contains("no such table"));
        QVERIFY(received.contains("Enter void logSomethingOfEveryKind()"));
        QVERIFY(received.contains("proxyport = 8080"));
        QVERIFY(received.endsWith('\n'));

        logMessage(lcApp, QStringLiteral("once connected"));
        QTRY_VERIFY((received += connection->readAll()).contains("once connected"));
    }

    void tcpWithoutViewerNeitherBlocksNorFails()
    {
        // The system picks a free port for the probe, and the end of the block closes it again,
        // which leaves a port number with nobody listening.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        startTcpLog(QStringLiteral("127.0.0.1"), port);
        QVERIFY(logActive());
        // Enough lines to show up a sink that waits for its reader: the test would then hang here
        // instead of reaching stopLog.
        for (int i = 0; i < 20000; ++i)
            logMessage(lcApp, QStringLiteral("nobody listens %1").arg(i));
        stopLog();
        QVERIFY(!logActive());
    }
};

QUORVEL_TEST_MAIN(TestLogSinks)
#include "tst_log_sinks.moc"

// An end-to-end test that dies must not leave the service it started
// behind.
#include "ServiceProcess.h"
#include "TempHome.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#endif

namespace {

// Whether the process still runs (a zombie waiting for its reaper has ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has ended and been reaped has no stat file any more, so failing to open it
    // counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the last
    // ')' is the anchor. In "12 (a) b) S 1" the state letter S lies two characters after it.
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName > 0 && line.mid(afterName + 2, 1) != "Z";
}

// Asks every 20 ms and returns as soon as the process has ended; false means it was still running
// once the time was up.
bool endsWithin(qint64 pid, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (running(pid)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class TestServiceProcess : public QObject
{
    Q_OBJECT

private slots:
    void serviceEndsWithTheObject();
    void serviceEndsWhenTheTestDies_data();
    void serviceEndsWhenTheTestDies();
};

void TestServiceProcess::serviceEndsWithTheObject()
{
    // Declared outside the block because the number is still needed after the service object has
    // been destroyed.
    qint64 pid = 0;
    {
        quorvel::test::ServiceProcess service;
        QVERIFY2(service.waitUntilListening(), qPrintable(service.why()));
        pid = service.processId();
        QVERIFY(running(pid));
    }
    QVERIFY(endsWithin(pid, 2000));
}

void TestServiceProcess::serviceEndsWhenTheTestDies_data()
{
    QTest::addColumn<QString>("death");
    QTest::newRow("abort") << QStringLiteral("abort");
    QTest::newRow("kill -9") << QStringLiteral("kill");
}

void TestServiceProcess::serviceEndsWhenTheTestDies()
{
#ifndef Q_OS_LINUX
    QSKIP("The parent-death signal exists on Linux only");
#else
    QFETCH(QString, death);
    QProcess holder;
    holder.start(QStringLiteral(QUORVEL_SERVICE_HOLDER_EXE), {death});
    QVERIFY(holder.waitForStarted());
    QVERIFY2(holder.waitForReadyRead(60000), holder.readAllStandardError().constData());
    // The holder's first line is the service's process number. Text that is no number converts to
    // 0, which the next check refuses.
    const qint64 pid = holder.readLine().trimmed().toLongLong();
    QVERIFY(pid > 0);
    QVERIFY(running(pid));

    // Only now may the holder die: checked before, gone after, in that order.
    holder.write("go\n");
    QVERIFY(holder.waitForBytesWritten(5000));
    // The "abort" row sends no signal from here: after "go" that holder has to end by itself.
    if (death == QStringLiteral("kill"))
        ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY2(endsWithin(pid, 5000), "the service outlived the test that started it");
#endif
}

QUORVEL_TEST_MAIN(TestServiceProcess)
#include "tst_service_process.moc"

// Programs the program hands over to (the bug reporter, the installer) start
// with standard input, output and error only: after a web page was shown,
// none of the web engine's descriptors may reach them, or its helper
// processes outlive the program.
#include "../results/WebEngineTestMain.h"
#include "TempHome.h"
#include "platform/DetachedProcess.h"
#include "updates/InstallerHandOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>
#include <algorithm>
#include <csignal>

using namespace quorvel;

namespace {

// The descriptors open in the process, by number.
QStringList openDescriptors(qint64 pid)
{
    QStringList numbers = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return numbers;
}

// Whether the process runs the program (after its exec).
bool runs(qint64 pid, const QString& program)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program;
}

} // namespace

class TestChildProcesses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startedWithTheStandardThreeOnly_data();
    void startedWithTheStandardThreeOnly();
    void aProgramThatCannotStartIsReported();

private:
    std::unique_ptr<QWebEngineView> m_view;
};

void TestChildProcesses::initTestCase()
{
    m_view = std::make_unique<QWebEngineView>();
    QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
    m_view->setHtml(QStringLiteral("<html><body><p>a page</p></body></html>"));
    m_view->show();
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
}

void TestChildProcesses::startedWithTheStandardThreeOnly_data()
{
    QTest::addColumn<bool>("handOver");
    QTest::newRow("a detached program") << false;
    QTest::newRow("the installer hand-over") << true;
}

void TestChildProcesses::startedWithTheStandardThreeOnly()
{
    QFETCH(bool, handOver);
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    qint64 pid = 0;
    if (handOver) {
        // The installer tells its pid, then becomes the sleep that is looked at.
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QString installer = dir.filePath(QStringLiteral("TH.run"));
        QFile script(installer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + ".part'\nmv '" + pidFile.toUtf8() + ".part' '"
                     + pidFile.toUtf8() + "'\nexec " + sleep.toUtf8() + " 30\n");
        script.close();
        QVERIFY(handOverToInstaller(installer, dir.path() + QLatin1Char('/')));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(pidFile); }, 10000));
        QFile written(pidFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        pid = written.readAll().trimmed().toLongLong();
    } else {
        QVERIFY(startDetachedProcess(sleep, {QStringLiteral("30")}, dir.path(), &pid));
    }
    QVERIFY(pid > 0);
    const auto end = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    QVERIFY(QTest::qWaitFor([&] { return runs(pid, QFileInfo(sleep).canonicalFilePath()); }, 10000));
    // Descriptors marked close-on-exec go a moment after the new program
    // shows in /proc; anything inherited stays.
    const QStringList standard{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    const bool onlyStandard = QTest::qWaitFor([&] { return openDescriptors(pid) == standard; }, 5000);
    QStringList described;
    for (const QString& fd : openDescriptors(pid))
        described << fd + QStringLiteral(" -> ")
                         + QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
    QVERIFY2(onlyStandard, qPrintable(described.join(QStringLiteral(", "))));
}

void TestChildProcesses::aProgramThatCannotStartIsReported()
{
    QTemporaryDir dir;
    qint64 pid = 0;
    QVERIFY(!startDetachedProcess(dir.filePath(QStringLiteral("missing")), {}, {}, &pid));
    QCOMPARE(pid, 0);
    QVERIFY(!startDetachedProcess(QStandardPaths::findExecutable(QStringLiteral("true")), {},
                                  dir.filePath(QStringLiteral("no such folder"))));
}

QUORVEL_TEST_WEBENGINE_MAIN(TestChildProcesses)
#include "tst_child_processes.moc"

// A stop while the feed pours in ends the download at once, not when the
// download is done: the run ends with the download failed, no error box and
// no "Completed", the old categories stay, and the server sent little more
// after the stop. The server's answer never ends.
#include "EndlessHttpServer.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "categories/CategoryImportReporter.h"
#include "categories/CategoryImportWorker.h"
#include "storage/SqlQuery.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kRunTimeoutMs = 60000;
// Past the feed's own cap: only a stop can end the download in time.
constexpr qint64 kServerLimit = 2LL << 30;
constexpr qint64 kStreaming = 4LL << 20;
// What may still sit in the sockets' and the reply's buffers at the stop.
constexpr qint64 kInFlight = 8LL << 20;

int categoryCount()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM categories"));
    return query.integer(QStringLiteral("n"));
}

// Records the worker's reports, as the dialog would show them.
class RecordingReporter : public QObject, public CategoryImportReporter
{
public:
    QStringList calls;
    bool ended = false;

    void reportStep(int step, StepState state) override
    {
        calls << QStringLiteral("step %1 %2").arg(step).arg(int(state));
    }
    void reportProgress(bool, int, int) override { }
    void showImportError(const QString& text) override { calls << QStringLiteral("error ") + text; }
    void refreshCategories() override { calls << QStringLiteral("refresh"); }
    void finishRun() override { calls << QStringLiteral("finish"); }
    void workerEnded() override { ended = true; }
};

QString step(int step, StepState state)
{
    return QStringLiteral("step %1 %2").arg(step).arg(int(state));
}

} // namespace

class TestCategoryDownloadStop : public QObject
{
    Q_OBJECT

private slots:
    void stopEndsTheStreamingDownload_data()
    {
        QTest::addColumn<bool>("programEnd");
        QTest::newRow("Abort") << false;
        QTest::newRow("program end") << true;
    }

    void stopEndsTheStreamingDownload()
    {
        QFETCH(bool, programEnd);
        TemplateDatabase database;
        QVERIFY(database.isOpen());
        SqlQuery query;
        for (const char* id : {"1", "2", "3"})
            sqlExec(query,
                    QStringLiteral("INSERT INTO categories (cEBID, cParentID, cName, cToken) "
                                   "VALUES (:S0, :S0, 'Old', 'OLDTOKEN0000')"),
                    {QString::fromLatin1(id)});
        EndlessHttpServer server({200, -1, kServerLimit});
        QTemporaryDir work;
        ImportSettings settings;
        settings.feedAddress = server.url(QStringLiteral("/mbin/cats.zip"));
        settings.workFolder = work.path() + QStringLiteral("/_tmp/");
        RecordingReporter reporter;
        CategoryImportWorker worker(settings, reporter, &reporter);
        worker.start();

        QTRY_VERIFY_WITH_TIMEOUT(server.bytesSent() >= kStreaming, kRunTimeoutMs);
        const qint64 sentAtStop = server.bytesSent();
        if (programEnd)
            worker.channel().detach();
        else
            worker.channel().requestStop();
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), kRunTimeoutMs);
        QTRY_COMPARE(server.openConnections(), 0);

        const qint64 afterStop = server.bytesSent() - sentAtStop;
        QVERIFY2(afterStop <= kInFlight, qPrintable(QStringLiteral("%1 bytes sent after the stop").arg(afterStop)));
        QCOMPARE(server.requests(), 1);
        QCOMPARE(categoryCount(), 3);
        if (!programEnd) {
            // The download failed; nothing after it ran, and no error box.
            QTRY_VERIFY_WITH_TIMEOUT(reporter.ended, kRunTimeoutMs);
            QCOMPARE(reporter.calls, QStringList({step(1, StepState::Working), step(1, StepState::Failed)}));
        }
    }
};

QUORVEL_TEST_MAIN(TestCategoryDownloadStop)
#include "tst_category_download_stop.moc"

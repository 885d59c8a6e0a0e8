// The categories dialog runs the import worker against an HTTP server in the
// test: step lines and marks, the error box, stop points, the finishing step
// and what each kind of end leaves in the table.
#include "FeedFixture.h"
#include "HttpTestServer.h"
#include "PaneFixture.h"
#include "TempHome.h"
#include "categories/ImportSteps.h"
#include "categories/CategoriesDialog.h"
#include "platform/SettingsStore.h"
#include "storage/Sql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <functional>
#include <optional>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {
constexpr int kRunTimeoutMs = 30000;
const QString kDlcats = QStringLiteral("dlcats");

// "<mark> <text>" for every line of the step list.
QStringList Lines(const CategoriesDialog& dialog)
{
    static const QStringList marks = {"working", "done", "failed", "done"};
    const auto* list = dialog.findChild<QTreeWidget*>("ColumnListBox1");
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = list->topLevelItem(i);
        lines << marks.value(line->data(0, Qt::UserRole).toInt()) + ' ' + line->text(1);
    }
    return lines;
}

QString Line(int step, const char* mark)
{
    return QString::fromLatin1(mark) + ' ' + ImportStepTitle(step);
}

QStringList AllDone()
{
    QStringList lines;
    for (int step = 1; step <= kImportStepCount; ++step)
        lines << Line(step, "done");
    return lines << "done Completed";
}

int Count(const QString& where = QStringLiteral("1=1"))
{
    SqlQuery query;
    SqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE ") + where);
    return query.integer(QStringLiteral("n"));
}

void SeedOldGeneration(int count)
{
    SqlQuery query;
    for (int i = 0; i < count; ++i)
        SqlExec(query, "INSERT INTO categories (cEBID, cParentID, cName, cToken) VALUES (:S0, :S0, 'Old', 'OLDTOKEN0000')",
                {QString::number(90000 + i)});
}

QByteArray FeedArchive(int count)
{
    return ZipArchive({{"cats.xml", FeedXml(GeneratedCategories(count))}});
}

std::optional<QString> Dlcats()
{
    return SettingsStore().readString(keys::kTallyhawk, kDlcats);
}

const QString kArchiveError = QStringLiteral("Unable to unzip the category feed. Your categories were not changed.");
const QString kFeedError = QStringLiteral("Unable to read the category feed. Your categories were not changed.");
const QString kNothingStorable =
    QStringLiteral("The category feed holds no categories that can be used. Your categories were not changed.");
} // namespace

class TestCategoriesDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_database = std::make_unique<TemplateDatabase>();
        QVERIFY(m_database->isOpen());
        m_server = std::make_unique<HttpTestServer>();
        m_work = std::make_unique<QTemporaryDir>();
        m_dialog = std::make_unique<CategoriesDialog>();
        ImportSettings settings;
        settings.feedAddress = m_server->url("/mbin/cats.zip");
        settings.workFolder = m_work->path() + "/_tmp/";
        m_dialog->setImportSettings(settings);
        m_dialog->show();
        SettingsStore().deleteValue(keys::kTallyhawk, kDlcats);
        m_watcher = std::make_unique<ModalWatcher>();
    }

    void cleanup()
    {
        m_dialog.reset();
        m_watcher.reset();
        m_server.reset();
        m_database.reset();
    }

    void dialogAtRest()
    {
        QCOMPARE(m_dialog->windowTitle(), QString("eBay categories"));
        QCOMPARE(m_dialog->size(), QSize(395, 263));
        QVERIFY(Button("agbGetCategories")->isEnabled());
        QVERIFY(!Button("agbAbort")->isEnabled());
        QVERIFY(Button("agbClose")->isEnabled());
        QVERIFY(Lines(*m_dialog).isEmpty());
        QVERIFY(m_dialog->findChild<QLabel*>("lbTime")->text().isEmpty());
    }

    // The edition skin leaves this dialog in the base look: light blue with
    // white buttons and dark text.
    void keepsTheBaseLook()
    {
        QCOMPARE(m_dialog->palette().color(QPalette::Window), QColor(0xB8, 0xD8, 0xEF));
        QVERIFY(m_dialog->autoFillBackground());
        const QPalette button = Button("agbGetCategories")->palette();
        QCOMPARE(button.color(QPalette::Button), QColor(Qt::white));
        QCOMPARE(button.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    }

    void fullRunReplacesTheOldGeneration()
    {
        SeedOldGeneration(30);
        m_server->enqueue(Answer::ok(FeedArchive(500)));
        QSignalSpy refreshed(m_dialog.get(), &CategoriesDialog::categoriesChanged);
        Run([this] {
            // While running: only "Abort" can be pressed.
            QVERIFY(!Button("agbGetCategories")->isEnabled());
            QVERIFY(Button("agbAbort")->isEnabled());
            QVERIFY(!Button("agbClose")->isEnabled());
        });
        QCOMPARE(Lines(*m_dialog), AllDone());
        QCOMPARE(Count(), 500);
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 0);
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(Dlcats().value_or("<none>"), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(WorkFolder(), QStringList({"tmp.zip"}));  // the run's folder is gone
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(m_dialog->findChild<QLabel*>("lbTime")->text().isEmpty() ||
                m_dialog->findChild<QLabel*>("lbTime")->text().startsWith("Time taken - 0:0"));
        AtRest();
    }

    void failedDownloadShowsTheErrorAndFinishes()
    {
        SeedOldGeneration(5);
        m_server->enqueue(Answer::failure(404));
        m_server->enqueue(Answer::failure(404));  // the retry
        Run();
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "failed"), "done Completed"}));
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, QString("Unable to download zip file"));
        QCOMPARE(m_watcher->messages.first().icon, QMessageBox::Critical);
        QCOMPARE(Dlcats().value_or("<none>"), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(Count(), 5);
        // The error page's bytes are no progress of the feed: the bar shows
        // what the step started with, not a full (red) bar.
        const auto* bar = m_dialog->findChild<QProgressBar*>("pbStatus");
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 0);
        AtRest();
    }

    // A refused archive or feed ends the run as failed, with a message; the
    // categories stay as they were and nothing of the run is left behind.
    void refusedInputEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("download");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        const QStringList badArchive = {Line(1, "done"), Line(2, "failed")};
        const QStringList badFeed = {Line(1, "done"), Line(2, "done"), Line(3, "failed")};
        QTest::newRow("not a ZIP") << QByteArray("<html>busy</html>") << badArchive << kArchiveError;
        QTest::newRow("truncated ZIP") << FeedArchive(300).left(2000) << badArchive << kArchiveError;
        QTest::newRow("entry outside the folder")
            << ZipArchive({{"cats.xml", FeedXml(GeneratedCategories(20))}, {"../escape.txt", "x"}}) << badArchive
            << kArchiveError;
        QTest::newRow("link") << ZipArchive({{"cats.xml", "/etc/passwd"}}, {"cats.xml"}) << badArchive << kArchiveError;
        QTest::newRow("two feed files")
            << ZipArchive({{"cats.xml", FeedXml(GeneratedCategories(20))}, {"cats.xml", FeedXml({})}}) << badArchive
            << kArchiveError;
        QTest::newRow("no feed file") << ZipArchive({{"readme.txt", "hi"}}) << badArchive << kArchiveError;
        QTest::newRow("DTD") << ZipArchive({{"cats.xml", "<!DOCTYPE r [<!ENTITY a 'b'>]><r><a/><b/><c/><d/><e/></r>"}})
                             << badFeed << kFeedError;
        QTest::newRow("root with four children") << ZipArchive({{"cats.xml", "<r><a/><b/><c/><d/></r>"}}) << badFeed
                                                 << kFeedError;
        QTest::newRow("nesting deeper than 64")
            << ZipArchive({{"cats.xml", "<r><a/><b/><c/><d/>" + QByteArray("<e>").repeated(70) +
                                            QByteArray("</e>").repeated(70) + "</r>"}})
            << badFeed << kFeedError;
    }
    void refusedInputEndsTheRun()
    {
        QFETCH(QByteArray, download);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        SeedOldGeneration(7);
        // A feed an earlier run left where runs once extracted to: never read.
        QVERIFY(QDir().mkpath(Work("")));
        QVERIFY(WriteFile(Work("cats.xml"), FeedXml(GeneratedCategories(40))));
        m_server->enqueue(Answer::ok(download));
        Run();
        QCOMPARE(Lines(*m_dialog), lines);
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, message);
        QCOMPARE(m_watcher->messages.first().icon, QMessageBox::Critical);
        QCOMPARE(Count(), 7);
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 7);
        QVERIFY(!Dlcats());
        QCOMPARE(WorkFolder(), QStringList({"cats.xml", "tmp.zip"}));
        QVERIFY(!QFile::exists(m_work->filePath("escape.txt")));
        AtRest();
    }

    // No silent wipe: a feed without a category the table can take as top
    // level leaves the old categories, and says so.
    void feedWithoutStorableTopLevelKeepsTheOldCategories_data()
    {
        QTest::addColumn<QList<FeedElement>>("categories");
        QTest::newRow("empty list") << QList<FeedElement>();
        QTest::newRow("no parent ids") << QList<FeedElement>({{{"CategoryID", "1"}, {"CategoryName", "A"}}});
        QTest::newRow("names too long for the table")
            << QList<FeedElement>({Category("1", "1", QString(76, 'n')), Category("2", "2", QString(80, 'm'))});
        QTest::newRow("children only") << QList<FeedElement>({Category("2", "1", "A"), Category("3", "1", "B")});
    }
    void feedWithoutStorableTopLevelKeepsTheOldCategories()
    {
        QFETCH(QList<FeedElement>, categories);
        SeedOldGeneration(7);
        m_server->enqueue(Answer::ok(ZipArchive({{"cats.xml", FeedXml(categories)}})));
        Run();
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "done"), Line(2, "done"), Line(3, "done"), Line(4, "failed")}));
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, kNothingStorable);
        QCOMPARE(Count(), 7);
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 7);
        QVERIFY(!Dlcats());
        QCOMPARE(WorkFolder(), QStringList({"tmp.zip"}));
        AtRest();
    }

    // Entries that once broke later runs: a folder named as the feed, a part
    // file beside it, extra entries. Only the feed is taken, and each run
    // leaves the work folder as it found it.
    void oddEntriesNeverReachLaterRuns()
    {
        m_server->enqueue(Answer::ok(ZipArchive({{"cats.xml/x", "x"},
                                                 {"cats.xml.part", FeedXml(GeneratedCategories(3))},
                                                 {"extra/readme.txt", "hi"},
                                                 {"cats.xml", FeedXml(GeneratedCategories(20))}})));
        Run();
        QCOMPARE(Lines(*m_dialog), AllDone());
        QCOMPARE(Count(), 20);
        QCOMPARE(WorkFolder(), QStringList({"tmp.zip"}));

        m_server->enqueue(Answer::ok(FeedArchive(30)));
        Run();
        QCOMPARE(Lines(*m_dialog), AllDone());
        QCOMPARE(Count(), 30);
    }

    // An abort in the insert step leaves the table as it was: the worker
    // writes the new generation beside the live one and drops it unless it
    // takes the live one's place. The test holds the write lock until the
    // step has begun, so the abort surely comes before the new rows.
    void abortDuringInsertLeavesTheTableAsItWas()
    {
        SeedOldGeneration(50);
        m_server->enqueue(Answer::ok(FeedArchive(400)));
        auto held = std::make_unique<SqlTransaction>();
        QVERIFY(held->active());
        Button("agbGetCategories")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Lines(*m_dialog).size() == 4, kRunTimeoutMs);
        m_dialog->abortImport();
        held.reset();  // rolled back: the worker may begin
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->running(), kRunTimeoutMs);
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "done"), Line(2, "done"), Line(3, "done"), Line(4, "working")}));
        QCOMPARE(Count(), 50);
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 50);
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(!Dlcats());
        QCOMPARE(WorkFolder(), QStringList({"tmp.zip"}));

        m_server->enqueue(Answer::ok(FeedArchive(400)));
        Run();
        QCOMPARE(Lines(*m_dialog), AllDone());
        QCOMPARE(Count(), 400);
    }

    // The window saves while the worker inserts: the worker never waits on
    // the window while it holds the write lock, so the save goes through as
    // soon as the batch under way is committed (a worker that waited would
    // hold it until the database's 15 s busy time-out failed the save).
    void saveDuringTheInsertStepSucceeds()
    {
        SeedOldGeneration(5);
        m_server->enqueue(Answer::ok(FeedArchive(20000)));
        SqlQuery query;
        QVERIFY(SqlExec(query, "INSERT INTO alerts (name, keywords) VALUES ('Lamps', 'desk lamp')"));
        auto* bar = m_dialog->findChild<QProgressBar*>("pbStatus");
        std::optional<bool> saved;
        qint64 savedInMs = -1;
        const auto connection = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 1 || bar->maximum() != 20000 || saved)
                return;  // the first report of the insert loop
            QElapsedTimer clock;
            clock.start();
            SqlQuery save;
            saved = SqlExec(save, "UPDATE alerts SET keywords = 'floor lamp' WHERE name = 'Lamps'");
            savedInMs = clock.elapsed();
        });
        Run();
        disconnect(connection);
        QCOMPARE(Lines(*m_dialog), AllDone());
        QVERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY2(savedInMs < 5000, qPrintable(QString("the save took %1 ms").arg(savedInMs)));
        QCOMPARE(Count(), 20000);
        SqlSelect(query, "SELECT keywords FROM alerts WHERE name = 'Lamps'");
        QCOMPARE(query.text("keywords"), QString("floor lamp"));
    }

    void abortDuringDownload_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answer served") << 200;
        QTest::newRow("answer refused") << 404;
    }
    // The download ends at once, whatever the answer would have been: no
    // error box, no "Completed", nothing kept of the answer.
    void abortDuringDownload()
    {
        QFETCH(int, status);
        SeedOldGeneration(3);
        const QByteArray archive = FeedArchive(100);
        m_server->setHandler([&](const RecordedRequest&) {
            m_dialog->abortImport();  // the request is under way
            return status == 200 ? Answer::ok(archive) : Answer::failure(status);
        });
        Run();
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "failed")}));
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(!Dlcats());
        QCOMPARE(Count(), 3);
        QCOMPARE(QFileInfo(Work("tmp.zip")).size(), qint64(0));
    }

    void closingDuringARunRequestsTheStop()
    {
        m_server->setHandler([&](const RecordedRequest&) {
            m_dialog->close();
            return Answer::ok(FeedArchive(100));
        });
        Run();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "failed")}));  // the download ended at once
        QCOMPARE(Count(), 0);
        AtRest();
    }

    void escapeDuringARunRequestsTheStop()
    {
        m_server->setHandler([&](const RecordedRequest&) {
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
            return Answer::ok(FeedArchive(100));
        });
        Run();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "failed")}));  // an Abort: the download ended at once
        QCOMPARE(Count(), 0);
        AtRest();
    }

    void destroyingTheDialogMidRunEndsTheWorker()
    {
        m_server->setHandler([&](const RecordedRequest&) { return Answer::ok(FeedArchive(3000)); });
        Button("agbGetCategories")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Lines(*m_dialog).size() >= 4, kRunTimeoutMs);
        m_dialog.reset();  // waits a bounded time for the worker, no crash, no hang
        QVERIFY(Count() <= 3000);
    }

private:
    QPushButton* Button(const char* name) { return m_dialog->findChild<QPushButton*>(name); }
    QString Work(const QString& name) { return m_work->path() + "/_tmp/" + name; }
    QStringList WorkFolder() const
    {
        return QDir(m_work->path() + "/_tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    void Run(const std::function<void()>& whileRunning = {})
    {
        Button("agbGetCategories")->click();
        QVERIFY(m_dialog->running());
        if (whileRunning)
            whileRunning();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->running(), kRunTimeoutMs);
    }

    void AtRest()
    {
        QVERIFY(Button("agbGetCategories")->isEnabled());
        QVERIFY(!Button("agbAbort")->isEnabled());
        QVERIFY(Button("agbClose")->isEnabled());
        QVERIFY(!m_dialog->findChild<QTimer*>("ProgTimer")->isActive());
    }

    std::unique_ptr<TemplateDatabase> m_database;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<CategoriesDialog> m_dialog;
    std::unique_ptr<ModalWatcher> m_watcher;
};

QUORVEL_TEST_GUI_MAIN(TestCategoriesDialog)
#include "tst_categories_dialog.moc"

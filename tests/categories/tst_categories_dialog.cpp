// The categories dialog runs the import worker against an HTTP server in the
// test: step lines and marks, the error box, stop points, the finishing step
// and what each kind of end leaves in the table.
#include "FeedFixture.h"
#include "HttpTestServer.h"
#include "PaneFixture.h"
#include "TempHome.h"
#include "categories/CategoriesDialog.h"
#include "categories/ImportSteps.h"
#include "platform/SettingsStore.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <optional>

using namespace quorvel;
using namespace quorvel::test;

namespace {
constexpr int kRunTimeoutMs = 30000;
const QString kDlcats = QStringLiteral("dlcats");

// "<mark> <text>" for every line of the step list.
QStringList listedLines(const CategoriesDialog& dialog)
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

QString line(int step, const char* mark)
{
    return QString::fromLatin1(mark) + ' ' + importStepTitle(step);
}

QStringList allDone()
{
    QStringList lines;
    for (int step = 1; step <= kImportStepCount; ++step)
        lines << line(step, "done");
    return lines << "done Completed";
}

int count(const QString& where = QStringLiteral("1=1"))
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE ") + where);
    return query.integer(QStringLiteral("n"));
}

void seedOldGeneration(int count)
{
    SqlQuery query;
    for (int i = 0; i < count; ++i)
        sqlExec(query,
                "INSERT INTO categories (cEBID, cParentID, cName, cToken) VALUES (:S0, :S0, 'Old', 'OLDTOKEN0000')",
                {QString::number(90000 + i)});
}

QByteArray feedArchive(int count)
{
    return zipArchive({{"cats.xml", feedXml(generatedCategories(count))}});
}

std::optional<QString> dlcats()
{
    return SettingsStore().readString(keys::kProgram, kDlcats);
}

const QString kArchiveError = QStringLiteral("Unable to unzip the category feed. Your categories were not changed.");
const QString kFeedError = QStringLiteral("Unable to read the category feed. Your categories were not changed.");
const QString kNothingStorable = QStringLiteral(
    "The category feed holds no categories that can be used. Your categories were not changed.");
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
        SettingsStore().deleteValue(keys::kProgram, kDlcats);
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
        QVERIFY(buttonNamed("agbGetCategories")->isEnabled());
        QVERIFY(!buttonNamed("agbAbort")->isEnabled());
        QVERIFY(buttonNamed("agbClose")->isEnabled());
        QVERIFY(listedLines(*m_dialog).isEmpty());
        QVERIFY(m_dialog->findChild<QLabel*>("lbTime")->text().isEmpty());
    }

    // The edition skin leaves this dialog in the base look: light blue with
    // white buttons and dark text.
    void keepsTheBaseLook()
    {
        QCOMPARE(m_dialog->palette().color(QPalette::Window), QColor(0xB8, 0xD8, 0xEF));
        QVERIFY(m_dialog->autoFillBackground());
        const QPalette button = buttonNamed("agbGetCategories")->palette();
        QCOMPARE(button.color(QPalette::Button), QColor(Qt::white));
        QCOMPARE(button.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    }

    void fullRunReplacesTheOldGeneration()
    {
        seedOldGeneration(30);
        m_server->enqueue(Answer::ok(feedArchive(500)));
        QSignalSpy refreshed(m_dialog.get(), &CategoriesDialog::categoriesChanged);
        run([this] {
            // While running: only "Abort" can be pressed.
            QVERIFY(!buttonNamed("agbGetCategories")->isEnabled());
            QVERIFY(buttonNamed("agbAbort")->isEnabled());
            QVERIFY(!buttonNamed("agbClose")->isEnabled());
        });
        QCOMPARE(listedLines(*m_dialog), allDone());
        QCOMPARE(count(), 500);
        QCOMPARE(count("cToken = 'OLDTOKEN0000'"), 0);
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(dlcats().value_or("<none>"), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(workFolder(), QStringList({"tmp.zip"})); // the run's folder is gone
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(m_dialog->findChild<QLabel*>("lbTime")->text().isEmpty()
                || m_dialog->findChild<QLabel*>("lbTime")->text().startsWith("Time taken - 0:0"));
        atRest();
    }

    void failedDownloadShowsTheErrorAndFinishes()
    {
        seedOldGeneration(5);
        m_server->enqueue(Answer::failure(404));
        m_server->enqueue(Answer::failure(404)); // the retry
        run();
        QCOMPARE(listedLines(*m_dialog), QStringList({line(1, "failed"), "done Completed"}));
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, QString("Unable to download zip file"));
        QCOMPARE(m_watcher->messages.first().icon, QMessageBox::Critical);
        QCOMPARE(dlcats().value_or("<none>"), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(count(), 5);
        // The error page's bytes are no progress of the feed: the bar shows
        // what the step started with, not a full (red) bar.
        const auto* bar = m_dialog->findChild<QProgressBar*>("pbStatus");
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 0);
        atRest();
    }

    // A refused archive or feed ends the run as failed, with a message; the
    // categories stay as they were and nothing of the run is left behind.
    void refusedInputEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("download");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        const QStringList badArchive = {line(1, "done"), line(2, "failed")};
        const QStringList badFeed = {line(1, "done"), line(2, "done"), line(3, "failed")};
        QTest::newRow("not a ZIP") << QByteArray("<html>busy</html>") << badArchive << kArchiveError;
        QTest::newRow("truncated ZIP") << feedArchive(300).left(2000) << badArchive << kArchiveError;
        QTest::newRow("entry outside the folder")
            << zipArchive({{"cats.xml", feedXml(generatedCategories(20))}, {"../escape.txt", "x"}}) << badArchive
            << kArchiveError;
        QTest::newRow("link") << zipArchive({{"cats.xml", "/etc/passwd"}}, {"cats.xml"}) << badArchive << kArchiveError;
        QTest::newRow("two feed files") << zipArchive(
            {{"cats.xml", feedXml(generatedCategories(20))}, {"cats.xml", feedXml({})}})
                                        << badArchive << kArchiveError;
        QTest::newRow("no feed file") << zipArchive({{"readme.txt", "hi"}}) << badArchive << kArchiveError;
        // The service's own feed of a million categories: 580 MB of XML.
        QTest::newRow("feed larger than the program takes")
            << claimingFeedBytes(feedArchive(20), 580'000'000) << badArchive
            << QStringLiteral("The category feed is too large to import: it unpacks to 553 MB, more than the 256 MB "
                              "this program takes. Your categories were not changed.");
        QTest::newRow("feed packed past any real feed")
            << zipArchive({{"cats.xml", QByteArray(8 * 1024 * 1024, ' ')}}) << badArchive
            << QStringLiteral("The category feed was refused: it is packed far more tightly than a real feed can be. "
                              "Your categories were not changed.");
        QTest::newRow("DTD") << zipArchive({{"cats.xml", "<!DOCTYPE r [<!ENTITY a 'b'>]><r><a/><b/><c/><d/><e/></r>"}})
                             << badFeed << kFeedError;
        QTest::newRow("root with four children")
            << zipArchive({{"cats.xml", "<r><a/><b/><c/><d/></r>"}}) << badFeed << kFeedError;
        QTest::newRow("nesting deeper than 64")
            << zipArchive({{"cats.xml", "<r><a/><b/><c/><d/>" + QByteArray("<e>").repeated(70)
                                            + QByteArray("</e>").repeated(70) + "</r>"}})
            << badFeed << kFeedError;
    }
    void refusedInputEndsTheRun()
    {
        QFETCH(QByteArray, download);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        seedOldGeneration(7);
        // A feed an earlier run left where runs once extracted to: never read.
        QVERIFY(QDir().mkpath(work("")));
        QVERIFY(writeFile(work("cats.xml"), feedXml(generatedCategories(40))));
        m_server->enqueue(Answer::ok(download));
        run();
        QCOMPARE(listedLines(*m_dialog), lines);
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, message);
        QCOMPARE(m_watcher->messages.first().icon, QMessageBox::Critical);
        QCOMPARE(count(), 7);
        QCOMPARE(count("cToken = 'OLDTOKEN0000'"), 7);
        QVERIFY(!dlcats());
        QCOMPARE(workFolder(), QStringList({"cats.xml", "tmp.zip"}));
        QVERIFY(!QFile::exists(m_work->filePath("escape.txt")));
        atRest();
    }

    // No silent wipe: a feed without a category the table can take as top
    // level leaves the old categories, and says so.
    void feedWithoutStorableTopLevelKeepsTheOldCategories_data()
    {
        QTest::addColumn<QList<FeedElement>>("categories");
        QTest::newRow("empty list") << QList<FeedElement>();
        QTest::newRow("no parent ids") << QList<FeedElement>({{{"CategoryID", "1"}, {"CategoryName", "A"}}});
        QTest::newRow("names too long for the table")
            << QList<FeedElement>({category("1", "1", QString(76, 'n')), category("2", "2", QString(80, 'm'))});
        QTest::newRow("children only") << QList<FeedElement>({category("2", "1", "A"), category("3", "1", "B")});
    }
    void feedWithoutStorableTopLevelKeepsTheOldCategories()
    {
        QFETCH(QList<FeedElement>, categories);
        seedOldGeneration(7);
        m_server->enqueue(Answer::ok(zipArchive({{"cats.xml", feedXml(categories)}})));
        run();
        QCOMPARE(listedLines(*m_dialog),
                 QStringList({line(1, "done"), line(2, "done"), line(3, "done"), line(4, "failed")}));
        QCOMPARE(m_watcher->messages.size(), 1);
        QCOMPARE(m_watcher->messages.first().text, kNothingStorable);
        QCOMPARE(count(), 7);
        QCOMPARE(count("cToken = 'OLDTOKEN0000'"), 7);
        QVERIFY(!dlcats());
        QCOMPARE(workFolder(), QStringList({"tmp.zip"}));
        atRest();
    }

    // Entries that once broke later runs: a folder named as the feed, a part
    // file beside it, extra entries. Only the feed is taken, and each run
    // leaves the work folder as it found it.
    void oddEntriesNeverReachLaterRuns()
    {
        m_server->enqueue(Answer::ok(zipArchive({{"cats.xml/x", "x"},
                                                 {"cats.xml.part", feedXml(generatedCategories(3))},
                                                 {"extra/readme.txt", "hi"},
                                                 {"cats.xml", feedXml(generatedCategories(20))}})));
        run();
        QCOMPARE(listedLines(*m_dialog), allDone());
        QCOMPARE(count(), 20);
        QCOMPARE(workFolder(), QStringList({"tmp.zip"}));

        m_server->enqueue(Answer::ok(feedArchive(30)));
        run();
        QCOMPARE(listedLines(*m_dialog), allDone());
        QCOMPARE(count(), 30);
    }

    // An abort in the insert step leaves the table as it was: the worker
    // writes the new generation beside the live one and drops it unless it
    // takes the live one's place. The test holds the write lock until the
    // step has begun, so the abort surely comes before the new rows.
    void abortDuringInsertLeavesTheTableAsItWas()
    {
        seedOldGeneration(50);
        m_server->enqueue(Answer::ok(feedArchive(400)));
        auto held = std::make_unique<SqlTransaction>();
        QVERIFY(held->active());
        buttonNamed("agbGetCategories")->click();
        QTRY_VERIFY_WITH_TIMEOUT(listedLines(*m_dialog).size() == 4, kRunTimeoutMs);
        m_dialog->abortImport();
        held.reset(); // rolled back: the worker may begin
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->running(), kRunTimeoutMs);
        QCOMPARE(listedLines(*m_dialog),
                 QStringList({line(1, "done"), line(2, "done"), line(3, "done"), line(4, "working")}));
        QCOMPARE(count(), 50);
        QCOMPARE(count("cToken = 'OLDTOKEN0000'"), 50);
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(!dlcats());
        QCOMPARE(workFolder(), QStringList({"tmp.zip"}));

        m_server->enqueue(Answer::ok(feedArchive(400)));
        run();
        QCOMPARE(listedLines(*m_dialog), allDone());
        QCOMPARE(count(), 400);
    }

    // The window saves while the worker inserts: the worker never waits on
    // the window while it holds the write lock, so the save goes through as
    // soon as the batch under way is committed (a worker that waited would
    // hold it until the database's 15 s busy time-out failed the save).
    void saveDuringTheInsertStepSucceeds()
    {
        seedOldGeneration(5);
        m_server->enqueue(Answer::ok(feedArchive(20000)));
        SqlQuery query;
        QVERIFY(sqlExec(query, "INSERT INTO alerts (name, keywords) VALUES ('Lamps', 'desk lamp')"));
        auto* bar = m_dialog->findChild<QProgressBar*>("pbStatus");
        std::optional<bool> saved;
        qint64 savedInMs = -1;
        const auto connection = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 1 || bar->maximum() != 20000 || saved)
                return; // the first report of the insert loop
            QElapsedTimer clock;
            clock.start();
            SqlQuery save;
            saved = sqlExec(save, "UPDATE alerts SET keywords = 'floor lamp' WHERE name = 'Lamps'");
            savedInMs = clock.elapsed();
        });
        run();
        disconnect(connection);
        QCOMPARE(listedLines(*m_dialog), allDone());
        QVERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY2(savedInMs < 5000, qPrintable(QString("the save took %1 ms").arg(savedInMs)));
        QCOMPARE(count(), 20000);
        sqlSelect(query, "SELECT keywords FROM alerts WHERE name = 'Lamps'");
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
        seedOldGeneration(3);
        const QByteArray archive = feedArchive(100);
        m_server->setHandler([&](const RecordedRequest&) {
            m_dialog->abortImport(); // the request is under way
            return status == 200 ? Answer::ok(archive) : Answer::failure(status);
        });
        run();
        QCOMPARE(listedLines(*m_dialog), QStringList({line(1, "failed")}));
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(!dlcats());
        QCOMPARE(count(), 3);
        QCOMPARE(QFileInfo(work("tmp.zip")).size(), qint64(0));
    }

    void closingDuringARunRequestsTheStop()
    {
        m_server->setHandler([&](const RecordedRequest&) {
            m_dialog->close();
            return Answer::ok(feedArchive(100));
        });
        run();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(listedLines(*m_dialog), QStringList({line(1, "failed")})); // the download ended at once
        QCOMPARE(count(), 0);
        atRest();
    }

    void escapeDuringARunRequestsTheStop()
    {
        m_server->setHandler([&](const RecordedRequest&) {
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
            return Answer::ok(feedArchive(100));
        });
        run();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(listedLines(*m_dialog), QStringList({line(1, "failed")})); // an Abort: the download ended at once
        QCOMPARE(count(), 0);
        atRest();
    }

    void destroyingTheDialogMidRunEndsTheWorker()
    {
        m_server->setHandler([&](const RecordedRequest&) { return Answer::ok(feedArchive(3000)); });
        buttonNamed("agbGetCategories")->click();
        QTRY_VERIFY_WITH_TIMEOUT(listedLines(*m_dialog).size() >= 4, kRunTimeoutMs);
        m_dialog.reset(); // waits a bounded time for the worker, no crash, no hang
        QVERIFY(count() <= 3000);
    }

private:
    QPushButton* buttonNamed(const char* name) { return m_dialog->findChild<QPushButton*>(name); }
    QString work(const QString& name) { return m_work->path() + "/_tmp/" + name; }
    QStringList workFolder() const
    {
        return QDir(m_work->path() + "/_tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    void run(const std::function<void()>& whileRunning = {})
    {
        buttonNamed("agbGetCategories")->click();
        QVERIFY(m_dialog->running());
        if (whileRunning)
            whileRunning();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->running(), kRunTimeoutMs);
    }

    void atRest()
    {
        QVERIFY(buttonNamed("agbGetCategories")->isEnabled());
        QVERIFY(!buttonNamed("agbAbort")->isEnabled());
        QVERIFY(buttonNamed("agbClose")->isEnabled());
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

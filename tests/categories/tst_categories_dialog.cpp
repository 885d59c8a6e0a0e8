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

#include <QApplication>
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
        QVERIFY(!QFile::exists(Work("cats.xml")));
        QVERIFY(QFile::exists(Work("tmp.zip")));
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
        AtRest();
    }

    void refusedInputEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("download");
        QTest::addColumn<QStringList>("lines");
        const QStringList badArchive = {Line(1, "done"), Line(2, "failed"), Line(3, "working")};
        const QStringList badFeed = {Line(1, "done"), Line(2, "done"), Line(3, "working")};
        QTest::newRow("not a ZIP") << QByteArray("<html>busy</html>") << badArchive;
        QTest::newRow("truncated ZIP") << FeedArchive(300).left(2000) << badArchive;
        QTest::newRow("entry outside the folder")
            << ZipArchive({{"cats.xml", FeedXml(GeneratedCategories(20))}, {"../escape.txt", "x"}}) << badArchive;
        QTest::newRow("link") << ZipArchive({{"cats.xml", "/etc/passwd"}}, {"cats.xml"}) << badArchive;
        QTest::newRow("two feed files")
            << ZipArchive({{"cats.xml", FeedXml(GeneratedCategories(20))}, {"cats.xml", FeedXml({})}}) << badArchive;
        QTest::newRow("DTD") << ZipArchive({{"cats.xml", "<!DOCTYPE r [<!ENTITY a 'b'>]><r><a/><b/><c/><d/><e/></r>"}})
                             << badFeed;
        QTest::newRow("root with four children") << ZipArchive({{"cats.xml", "<r><a/><b/><c/><d/></r>"}}) << badFeed;
        QTest::newRow("nesting deeper than 64")
            << ZipArchive({{"cats.xml", "<r><a/><b/><c/><d/>" + QByteArray("<e>").repeated(70) +
                                            QByteArray("</e>").repeated(70) + "</r>"}})
            << badFeed;
    }
    void refusedInputEndsTheRun()
    {
        QFETCH(QByteArray, download);
        QFETCH(QStringList, lines);
        SeedOldGeneration(7);
        m_server->enqueue(Answer::ok(download));
        Run();
        QCOMPARE(Lines(*m_dialog), lines);
        QCOMPARE(Count(), 7);
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 7);
        QVERIFY(!Dlcats());
        QVERIFY(m_watcher->messages.isEmpty());
        QVERIFY(!QFile::exists(m_work->filePath("escape.txt")));
        AtRest();
    }

    void abortDuringInsertThenFullRun()
    {
        SeedOldGeneration(50);
        m_server->enqueue(Answer::ok(FeedArchive(400)));
        // Abort at the second progress report of the insert loop (element 77).
        auto* bar = m_dialog->findChild<QProgressBar*>("pbStatus");
        const auto connection = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 77 && bar->maximum() == 400)
                m_dialog->abortImport();
        });
        Run();
        disconnect(connection);
        QCOMPARE(Lines(*m_dialog), QStringList({Line(1, "done"), Line(2, "done"), Line(3, "done"), Line(4, "working")}));
        QCOMPARE(Count("cToken = 'OLDTOKEN0000'"), 50);
        QCOMPARE(Count("cToken <> 'OLDTOKEN0000'"), 76);
        QVERIFY(!Dlcats());

        m_server->enqueue(Answer::ok(FeedArchive(400)));
        Run();
        QCOMPARE(Lines(*m_dialog), AllDone());
        QCOMPARE(Count(), 400);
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

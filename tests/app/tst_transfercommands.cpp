/*
 * Drives the export and import commands through a real main window and checks the files written,
 * the message boxes shown, the alert list and the database. Before each test init() deletes the
 * data folder and builds a new window; cleanup() takes both window and connection down again.
 * Alerts and results are inserted straight into the database, so a test calls loadAlertList()
 * before the window can know them. A chooser function stands in for the file dialog, and a
 * MessageBoxAnswer, created before the command runs, closes the box that would otherwise block it.
 */
#include "TempHome.h"
#include "alerts/AlertList.h"
#include "alerts/AlertsPane.h"
#include "alerts/AlertsTransfer.h"
#include "app/MainWindow.h"
#include "app/TransferCommands.h"
#include "checking/LocalTime.h"
#include "platform/Folders.h"
#include "results/ResultsPanel.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quorvel;

namespace {

// Answers the next modal message box with OK and remembers its text and how
// the box shows it.
class MessageBoxAnswer : public QObject
{
public:
    // A modal box runs its own event loop inside the command under test, so the answer has to come
    // from a timer that is already running. Polling starts at construction, and each object
    // answers one box.
    MessageBoxAnswer()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            // Null both when no modal widget is up and when it is something other than a message
            // box; polling then goes on.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_poll.stop();
            // Read before the click, since the command may destroy the box as soon as it closes.
            text = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        m_poll.start(10);
    }
    QString text;
    // Starts as AutoText, so a test that finds PlainText knows it came from the box.
    Qt::TextFormat format = Qt::AutoText;

private:
    QTimer m_poll;
};

// The id is found again by name, so a test must not add the same name twice.
qint32 addAlert(const QString& name)
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT into alerts (name, keywords, startedwithin) VALUES (:S0, 'x', 6)"), {name});
    sqlSelect(query, QStringLiteral("SELECT id FROM alerts WHERE name=:S0"), {name});
    return query.integer(QStringLiteral("id"));
}

// A result as a check stores it: the times as the marketplace sent them, and
// the end `minutesLeft` from now on the local clock.
void addResult(qint32 parent, const QString& itemId, const QString& title, int minutesLeft, const QString& buyNow,
               const QString& startedTime, const QString& endTime)
{
    // Independent of endTime, which callers pass as fixed UTC text: the local end moves with the
    // clock, while the exported times can be compared literally.
    const QString end = formatLocalTime(QDateTime::currentDateTime().addSecs(60 * minutesLeft));
    SqlQuery query;
    // :S3 is bound once and used twice, so localST and localET hold the same time.
    sqlExec(
        query,
        QStringLiteral("INSERT into auctions (parent, ebayid, startedTime, localST, endTime, localET, auctiontitle, "
                       "itemurl, price, buynow, sCurren, bidcount, status) VALUES (:S0, :S1, :S2, :S3, :S4, :S3, "
                       ":S5, 'http://127.0.0.1/item', '18522.99', :S6, 'EUR', '2', 'new')"),
        {parent, itemId, startedTime, end, endTime, title, buyNow});
}

} // namespace

class TestTransferCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportResultsWritesTheRowsAsTheGridShowsThem();
    void exportToAFolderThatCannotBeWrittenSaysSo();
    void exportResultsNeedsAnOpenAlert();
    void importAddsTheNewAlertsToTheList();
    void refusedImportChangesNothing();

private:
    // Looked up on each call, because init() replaces the window and its commands with it.
    TransferCommands* commands() const { return m_form->findChild<TransferCommands*>(); }
    void choose(const QString& path)
    {
        // The path is captured by value, since the chooser is kept after choose() returns. It
        // gives the same path for every kind of choice.
        commands()->setFileChooser([path](TransferCommands::FileChoice, const QString&) { return path; });
    }

    std::unique_ptr<MainWindow> m_form;
    // Shared by all tests of the class, unlike the window, so each test uses file names of its
    // own.
    QTemporaryDir m_files;
};

void TestTransferCommands::init()
{
    // Closed first, so that the database file is not in use while its folder is deleted. The
    // window then starts as on a first run, without alerts from an earlier test.
    database::close();
    QDir(defaultDataFolder()).removeRecursively();
    m_form = std::make_unique<MainWindow>(QStringList{}, false);
    QVERIFY(m_form->startupCompleted());
    QVERIFY(commands());
}

void TestTransferCommands::cleanup()
{
    // The window goes before the connection, so nothing in it can query a closed database.
    m_form.reset();
    database::close();
}

void TestTransferCommands::exportResultsWritesTheRowsAsTheGridShowsThem()
{
    const qint32 id = addAlert(QStringLiteral("Plates: \"fine\"/old"));
    // Stored first but ending later (30 minutes against 10), so insertion order cannot pass for
    // the sorted order. The comma in the title forces quotes in the file.
    addResult(id, QStringLiteral("222"), QStringLiteral("Plates, \u00e9maill\u00e9es"), 30, QStringLiteral("20"),
              QStringLiteral("2026-12-14T23:05:09.000Z"), QStringLiteral("2026-12-16T00:30:00.000Z"));
    addResult(id, QStringLiteral("111"), QStringLiteral(" =1+2"), 10, QString(),
              QStringLiteral("2026-12-15T08:00:00.000Z"), QStringLiteral("2026-12-16T00:10:00.000Z"));
    m_form->alertsPane()->loadAlertList();
    // The spy must exist before the alert is opened. wait() counts only signals that arrive after
    // it begins, so the results have to come through the event loop.
    QSignalSpy shown(m_form->resultsPanel(), &ResultsPanel::resultsShown);
    m_form->alertsPane()->openAlert(QString::number(id));
    QVERIFY(shown.wait(10000));

    QString suggested;
    const QString path = m_files.filePath(QStringLiteral("plates.csv"));
    commands()->setFileChooser([&](TransferCommands::FileChoice choice, const QString& offered) {
        suggested = offered;
        // Any other kind of choice gets an empty path, so asking for the wrong one leaves no file
        // and the open below fails.
        return choice == TransferCommands::FileChoice::SaveResults ? path : QString();
    });
    commands()->exportResults();
    // Offered under the alert's name, without the characters files cannot hold.
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Plates_ _fine__old.csv"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    // Splitting at the line feed leaves the carriage return on each line. The exact match also
    // rules out a byte order mark before the header.
    QCOMPARE(lines[0], QByteArray("Item ID,Auction Title,Bid Count,Current Price,Buy Now,Currency,"
                                  "Start Time (UTC),End Time (UTC),Link\r"));
    // Soonest end first, as the grid sorts at first; amounts as plain
    // numbers, times in UTC, a title a spreadsheet would run kept text.
    QVERIFY2(lines[1].startsWith("111,' =1+2,2,18522.99,,EUR,2026-12-15T08:00:00Z,2026-12-16T00:10:00Z,http://"),
             lines[1].constData());
    // The literal is split before "es" because a hex escape takes every hex digit that follows:
    // \xa9es would be read as \xa9e. Milliseconds are dropped, so 23:05:09.000Z becomes 23:05:09Z.
    QVERIFY2(lines[2].startsWith("222,\"Plates, \xc3\xa9maill\xc3\xa9"
                                 "es\",2,18522.99,20,EUR,"
                                 "2026-12-14T23:05:09Z,2026-12-16T00:30:00Z,http://"),
             lines[2].constData());
    // The grid keeps its texts.
    const auto* grid = m_form->findChild<QAbstractItemView*>(QStringLiteral("sgResults"));
    QVERIFY(grid);
    // The same price is 18522.99 in the file, without sign or currency.
    QCOMPARE(grid->model()->index(0, 3).data().toString(), QStringLiteral("\u20ac18522.99 EUR"));
    QVERIFY(m_form->statusBar()->currentMessage().contains(QStringLiteral("Exported 2 results")));
}

void TestTransferCommands::exportToAFolderThatCannotBeWrittenSaysSo()
{
    const qint32 id = addAlert(QStringLiteral("lamps"));
    m_form->alertsPane()->loadAlertList();
    m_form->alertsPane()->openAlert(QString::number(id));
    // The folder is not created, so opening the file for writing fails.
    const QString path = m_files.filePath(QStringLiteral("missing folder/lamps.csv"));
    choose(path);

    MessageBoxAnswer answer;
    commands()->exportResults();
    QVERIFY2(answer.text.contains(QStringLiteral("Cannot write \"") + path), qPrintable(answer.text));

    // The first object stopped polling after its one box, so the second command needs a new one.
    MessageBoxAnswer second;
    commands()->exportAlerts();
    QVERIFY2(second.text.startsWith(QStringLiteral("The alerts were not exported.")), qPrintable(second.text));
    QVERIFY(!QFile::exists(path));
}

void TestTransferCommands::exportResultsNeedsAnOpenAlert()
{
    bool asked = false;
    commands()->setFileChooser([&](TransferCommands::FileChoice, const QString&) {
        asked = true;
        return QString();
    });
    MessageBoxAnswer answer;
    commands()->exportResults();
    QVERIFY(answer.text.contains(QStringLiteral("Open an alert first")));
    QVERIFY(!asked);
}

void TestTransferCommands::importAddsTheNewAlertsToTheList()
{
    // Differs from the file's first name only in case, which is enough for that entry to be
    // skipped. The other three are added to the two alerts here, making five.
    addAlert(QStringLiteral("<i>lamps</i>"));
    addAlert(QStringLiteral("mugs"));
    m_form->alertsPane()->loadAlertList();
    const QString path = m_files.filePath(QStringLiteral("alerts.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"alerts": [{"name": "<I>Lamps</I>", "keywords": "lamp"}, {"name": "zebras", "keywords": "zebra"},
                 {"name": "clocks", "keywords": "clock", "Eautomatic": true, "automatic": 1},
                 {"name": "apples", "keywords": "apple"}]})");
    file.close();
    choose(path);

    MessageBoxAnswer answer;
    commands()->importAlerts();
    // The names from the file are shown as they are written, not as markup.
    QCOMPARE(answer.text, QStringLiteral("Imported 3 alerts.\n\nSkipped 1 whose name exists already:\n<I>Lamps</I>"));
    QCOMPARE(answer.format, Qt::PlainText);
    const auto* list = m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"));
    // Added at once, still in the list's name order.
    QStringList names;
    for (int i = 0; i < list->rowCount(); ++i)
        names << list->row(i)->text(kNameColumn);
    QStringList sorted = names;
    // Sorted with the list's own collator, as a plain string sort could order the names
    // differently.
    std::sort(sorted.begin(), sorted.end(), list->nameCollator());
    QCOMPARE(names.size(), 5);
    QCOMPARE(names, sorted);
    const QTreeWidgetItem* row = list->rowByName(QStringLiteral("clocks"));
    QVERIFY(row);
    QCOMPARE(row->text(kKeywordsColumn), QStringLiteral("clock"));
    QCOMPARE(row->text(kStatusColumn), QStringLiteral("Idle"));
    QCOMPARE(row->text(kIntervalColumn), QStringLiteral("900000"));
    // The row's id must lead to the stored alert, so the row is more than a copy of the file's
    // text.
    QCOMPARE(loadAlert(row->text(kIdColumn).toInt())->name, QStringLiteral("clocks"));
}

void TestTransferCommands::refusedImportChangesNothing()
{
    addAlert(QStringLiteral("lamps"));
    m_form->alertsPane()->loadAlertList();
    const QString path = m_files.filePath(QStringLiteral("bad.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first entry is valid and the second is not: the import must be all or nothing, so
    // "clocks" may not be stored either. The message counts entries from 1.
    file.write(R"({"alerts": [{"name": "clocks", "keywords": "clock"}, {"name": "vases", "searchtype": 99}]})");
    file.close();
    choose(path);

    MessageBoxAnswer answer;
    commands()->importAlerts();
    QVERIFY2(answer.text.startsWith(
                 QStringLiteral("No alert was imported.\nAlert 2 (\"vases\") of the file cannot be imported: "
                                "\"searchtype\" is 99")),
             qPrintable(answer.text));
    // Database and list are checked apart, since either could have changed without the other.
    QCOMPARE(loadAllAlerts().size(), size_t(1));
    QCOMPARE(m_form->findChild<AlertList*>(QStringLiteral("lvAlerts"))->rowCount(), 1);
}

QUORVEL_TEST_GUI_MAIN(TestTransferCommands)
#include "tst_transfercommands.moc"

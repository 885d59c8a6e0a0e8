// The whole program at work: its main window, driven as a user drives it,
// checks an alert against the real service program running beside it.
#include "HttpTestServer.h"
#include "PaneFixture.h"
#include "SearchAnswer.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "alerts/AlertFilters.h"
#include "alerts/AlertList.h"
#include "app/MainWindow.h"
#include "checking/Fetch.h"
#include "checking/ItemDetails.h"
#include "checking/RunningChecks.h"
#include "checking/SearchRequest.h"
#include "notices/NoticeWindow.h"
#include "results/ResultsGrid.h"
#include "storage/Database.h"
#include "storage/SqlQuery.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QtTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kAlertName = QStringLiteral("Gadget lots");
const QString kOtherAlertName = QStringLiteral("Other lots");
const QString kKeywords = QStringLiteral("lot");
const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");
// A check against a live service on a busy machine: generous.
constexpr int kCheckBoundMs = 60000;

// The alert's stored rows: ebayid -> status.
QMap<QString, QString> storedRows(qint32 alertId)
{
    // The loop leans on sqlSelect() placing the query on its first row, so an alert without rows
    // gives an empty map. Rows sharing an ebayid would fold into one entry, the later one winning,
    // so the map's size counts distinct items.
    SqlQuery q;
    sqlSelect(q, QStringLiteral("SELECT ebayid, status FROM auctions WHERE parent=:S0"), {alertId});
    QMap<QString, QString> rows;
    for (; !q.eof(); q.next())
        rows.insert(q.text(QStringLiteral("ebayid")), q.text(QStringLiteral("status")));
    return rows;
}

QSet<QString> keys(const QMap<QString, QString>& rows)
{
    return QSet<QString>(rows.keyBegin(), rows.keyEnd());
}

QSet<QString> withStatus(const QMap<QString, QString>& rows, const QString& status)
{
    // Works on the map storedRows() returns. A status that no row has gives an empty set, which
    // the callers compare with the set of ids they expect rather than testing for emptiness.
    QSet<QString> ids;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value() == status)
            ids.insert(it.key());
    }
    return ids;
}

// The item ids the grid shows, and those it marks as new.
struct GridContent
{
    QSet<QString> ids;
    QSet<QString> marked;
};

// Reads the model behind the view instead of what is painted, so rows scrolled out of sight count
// as well. It is a snapshot: the grid is filled beside the window's work, so callers first wait
// with QTRY_COMPARE until the ids match and then take another reading for the marks.
GridContent readGrid(const QTableView* grid)
{
    GridContent content;
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, ResultsModel::kItemId);
        const QString id = cell.data().toString();
        // A row with an empty id cell is passed over, so it counts neither as an item nor as a
        // marked one.
        if (id.isEmpty())
            continue;
        content.ids.insert(id);
        // The mark has no flag of its own here; it is recognised by the background colour the
        // model hands out for the id cell. Changing how new rows are coloured must keep
        // ResultsModel::kNewRowColour in step, or marked stays empty.
        if (cell.data(Qt::BackgroundRole).value<QBrush>().color() == ResultsModel::kNewRowColour)
            content.marked.insert(id);
    }
    return content;
}

// Every notice of the window as plain text, oldest first, and the link
// target of each; the notice on view stays the same.
struct Notices
{
    QStringList texts;
    QStringList links;
};

Notices readNotices(NoticeWindow* window)
{
    Notices notices;
    const auto* label = window->findChild<QLabel*>(QStringLiteral("lbNotice"));
    // The position reads like "3 of 4"; the part before the first blank is the one-based number of
    // the notice on view, here 3. It is taken before the walk below moves away from it.
    const int onView = window->positionText().section(u' ', 0, 0).toInt();
    // As many steps back as there are notices reach the oldest one from any position. This needs
    // showPrevious() to stay put at the oldest; if it wrapped round, the walk would end where it
    // began.
    for (int i = 0; i < window->noticeCount(); ++i)
        window->showPrevious();
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
    for (int i = 0; i < window->noticeCount(); ++i) {
        notices.texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        // A notice without a link adds an empty string, so links and texts stay the same length
        // and an index means the same notice in both.
        notices.links << link.match(label->text()).captured(1);
        window->showNext();
    }
    // After the walk forward the newest notice is on view, so the way back is the count less the
    // remembered position: with 4 notices and position 3, one step.
    for (int i = window->noticeCount(); i > onView; --i)
        window->showPrevious();
    return notices;
}

// The expected text is what remains once the notice's HTML has become plain text, with its line
// breaks as newlines. The name is filled in before the count, which works because kAlertName holds
// no percent sign that the second arg() could take for a place marker.
QString newItemsText(int count)
{
    return QStringLiteral("QuorvelAlert\nNew Items: %1\n%2 new auction(s) found.\nClick here to view the results")
        .arg(kAlertName)
        .arg(count);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and these cases build on one
// another: one adds the alert, the next checks it and remembers the ids, later ones compare
// against that state. They share one window, one service and one database. The case that closes
// the window has to stay last, and a single case run alone stops at its first check of m_alertId
// or m_firstCheckIds.
class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<ModalWatcher> m_watcher;
    // Stays 0 until addAlertThroughTheEditor() has read the id from the window. Later cases check
    // it first, so a failed addition shows up there and not as a puzzling search for alert 0.
    qint32 m_alertId = 0;
    QSet<QString> m_firstCheckIds;

    // Finds a control by its object name and type. A missing one ends the run with qFatal(), since
    // QVERIFY leaves a function with a bare return and cannot be used where a value has to come
    // back. Renaming a control in the window therefore means renaming it here.
    template <typename T>
    T* child(const char* name) const
    {
        T* child = m_form->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

    RunningChecks* checkWorkers() const
    {
        auto* workers = m_form->findChild<RunningChecks*>();
        if (!workers)
            qFatal("no check workers");
        return workers;
    }

    // A missing row gives "<no row>" and not an empty text, because an empty status is a valid
    // state: it is what an alert shows before its first check.
    QString status(const QString& alertName) const
    {
        const QTreeWidgetItem* row = child<AlertList>("lvAlerts")->rowByName(alertName);
        return row ? row->text(kStatusColumn) : QStringLiteral("<no row>");
    }

    void click(const char* buttonName) const { QTest::mouseClick(child<QPushButton>(buttonName), Qt::LeftButton); }

    // "Add new alert", the name typed into the dialog and Enter.
    void addAlert(const QString& name)
    {
        // The answer is handed over before the click, since the click works through the button's
        // handler, dialog included, before it returns. A count of 0 unanswered names afterwards
        // shows that the dialog did ask for it.
        m_watcher->answerNameDialog(name);
        click("agbAddAlert");
        QCOMPARE(m_watcher->unansweredNames(), 0);
        QCOMPARE(child<QLineEdit>("edName")->text(), name);
    }

    // "Check selected", and the wait until that check has ended.
    void checkOpenAlert()
    {
        // The spy is connected before the click, so an ending that comes at once is still counted.
        // Its first argument is the id of the alert that was checked; the wait for "Idle"
        // afterwards covers the list, which may be updated later than the signal.
        QSignalSpy ended(checkWorkers(), &RunningChecks::checkEnded);
        click("agbCheckSelected");
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kCheckBoundMs);
        QCOMPARE(ended.first().first().toInt(), m_alertId);
        QTRY_COMPARE_WITH_TIMEOUT(status(kAlertName), QStringLiteral("Idle"), kCheckBoundMs);
    }

    // What the service lists for the alert right now, asked as the program asks.
    QSet<QString> listedNow() const
    {
        // The request is built by the program's own buildSearchRequest(), so the answer is what a
        // check started now would get. It is a real search and lands in the service's log too, so
        // a case that counts requestsTo(kSearchPath) must not call this between its two counts.
        QNetworkAccessManager client;
        return readSearchAnswer(fetchText(buildSearchRequest(m_alertId, kKeywords).url, client).body()).ids();
    }

    void expectNoMessages() const
    {
        // value(0) gives an empty message when the list is empty, where first() would not be
        // allowed. Nothing in this class clears the list, so each call covers all messages since
        // the watcher was made.
        QVERIFY2(m_watcher->messages.isEmpty(), qPrintable(m_watcher->messages.value(0).text));
        QCOMPARE(m_watcher->unexpectedWindows, 0);
    }

private slots:
    void initTestCase()
    {
        // Two hours of listings pass in a minute, so a second check soon finds more.
        m_service = std::make_unique<ServiceProcess>(
            QStringList{QStringLiteral("--seed"), QStringLiteral("20240301"), QStringLiteral("--speed"),
                        QStringLiteral("120"), QStringLiteral("--categories"), QStringLiteral("100")});
        QVERIFY2(m_service->waitUntilListening(), qPrintable(m_service->why()));
        m_service->pointProgramHere();

        // The order matters: the hosts already point at the child and the watcher already exists
        // when the window is built, so start-up can neither reach another service nor open a
        // message box unnoticed.
        m_watcher = std::make_unique<ModalWatcher>();
        m_form = std::make_unique<MainWindow>(QStringList{}, false);
        QVERIFY(m_form->startupCompleted());
        // Notices stay until the test has read them.
        m_form->noticeWindow()->setTimings({400, 10 * 60 * 1000});
        m_form->showAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanupTestCase()
    {
        // Taken down from the user to the used: the window first, as it works with the database
        // and the service, then the database, then the service process.
        m_form.reset();
        database::close();
        m_service.reset();
    }

    void editionLookReachesTheRealWindow()
    {
        QVERIFY(m_form->windowTitle().startsWith(QStringLiteral("Quorvel Alert v")));
        const auto* settings = child<QTabWidget>("pcAlertSettings");
        QStringList shown;
        // Hidden tabs still count in count(), so visibility is asked for each index. The whole
        // list is compared, order included, so a tab that should be hidden fails the test as
        // surely as a missing one.
        for (int i = 0; i < settings->count(); ++i) {
            if (settings->isTabVisible(i))
                shown << settings->tabText(i).trimmed();
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("General Settings"), QStringLiteral("Automatic Mode"),
                                     QStringLiteral("Misc Options"), QStringLiteral("Filters")}));
        QVERIFY(!settings->styleSheet().isEmpty());
        QVERIFY(!child<QTabWidget>("pcResults")->styleSheet().isEmpty());
    }

    void addAlertThroughTheEditor()
    {
        addAlert(kAlertName);
        m_alertId = child<QLabel>("lbAlertID")->text().toInt();
        QVERIFY(m_alertId > 0);

        QTest::keyClicks(child<QLineEdit>("edKeywords"), kKeywords);
        auto* tabs = child<QTabWidget>("pcAlertSettings");
        tabs->setCurrentWidget(child<QWidget>("tsGeneral"));
        auto* searchType = child<QComboBox>("cbSearchType");
        // The combo boxes are moved by keys as a user would: one Down goes from the first search
        // type to "Buy It Now", which the database check below finds stored as 1, and End jumps to
        // the last time window.
        searchType->setFocus();
        QTest::keyClick(searchType, Qt::Key_Down);
        QCOMPARE(searchType->currentText(), QStringLiteral("Buy It Now"));
        auto* timeWindow = child<QComboBox>("cbStartedWithin");
        timeWindow->setFocus();
        QTest::keyClick(timeWindow, Qt::Key_End);
        QCOMPARE(timeWindow->currentText(), QStringLiteral("Anytime"));
        tabs->setCurrentWidget(child<QWidget>("tsMisc"));
        auto* payPal = child<QCheckBox>("cbPayPal");
        // The click goes to the left edge at half height, onto the box itself. A check box reacts
        // only over its mark and text, and the default spot, the middle of the widget, can lie
        // beyond the text when the control is wide.
        QTest::mouseClick(payPal, Qt::LeftButton, {}, QPoint(6, payPal->height() / 2));
        QVERIFY(payPal->isChecked());

        auto* save = child<QPushButton>("agbSaveC");
        QVERIFY(save->isEnabled());
        click("agbSaveC");
        // The button going grey again right after the click shows that the changes were taken
        // within the click, so the row can be read straight away without waiting.
        QVERIFY(!save->isEnabled());
        expectNoMessages();

        SqlQuery q;
        sqlSelect(q, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {m_alertId});
        QCOMPARE(q.text(QStringLiteral("name")), kAlertName);
        QCOMPARE(q.text(QStringLiteral("keywords")), kKeywords);
        QCOMPARE(q.integer(QStringLiteral("searchtype")), 1);
        QVERIFY(q.yesNo(QStringLiteral("listedpaypal")));
        QCOMPARE(status(kAlertName), QString()); // not checked yet
    }

    void firstCheckStoresShowsAndTells()
    {
        QVERIFY(m_alertId > 0);
        // The log covers the whole life of the service, so the count before the check is the base,
        // and exactly one more line proves that one check sends one search.
        const int searchesBefore = int(m_service->requestsTo(kSearchPath).size());
        checkOpenAlert();
        expectNoMessages();

        // The options reached the service.
        const QStringList searches = m_service->requestsTo(kSearchPath);
        QCOMPARE(int(searches.size()), searchesBefore + 1);
        // The item type stems from the "Buy It Now" chosen in the editor and the payment method
        // from the ticked box, so this ties the earlier case's clicks to what went over the wire.
        for (const char* sent : {"itemType=FixedPricedItem", "itemSort=StartDate", "paymentMethod=PayPal", "siteID=0"})
            QVERIFY2(searches.last().contains(QLatin1String(sent)), qPrintable(searches.last()));

        const QMap<QString, QString> rows = storedRows(m_alertId);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(withStatus(rows, QStringLiteral("new")), keys(rows));
        m_firstCheckIds = keys(rows);

        // The results are read again beside the window's work.
        QTRY_COMPARE(readGrid(child<QTableView>("sgResults")).ids, keys(rows));
        const GridContent grid = readGrid(child<QTableView>("sgResults"));
        QCOMPARE(grid.marked, keys(rows));

        NoticeWindow* notices = m_form->noticeWindow();
        QVERIFY(notices->isVisible());
        const Notices seen = readNotices(notices);
        QVERIFY2(seen.texts.contains(newItemsText(int(rows.size()))), qPrintable(seen.texts.join(u'|')));
        // The service finds thousands of lots: the warning follows the news.
        QCOMPARE(seen.texts.size(), 2);
        QVERIFY2(seen.texts.last().startsWith(QStringLiteral("Warning: ") + kAlertName), qPrintable(seen.texts.last()));
        // Both notices, the news and the warning, carry the bare alert id as link target;
        // noticeLinkOpensTheAlert() depends on that.
        QCOMPARE(seen.links, QStringList({QString::number(m_alertId), QString::number(m_alertId)}));
    }

    void secondCheckFindsOnlyTheNewListings()
    {
        QVERIFY(!m_firstCheckIds.isEmpty());
        // Wait until the service lists a few lots the first check did not see.
        QTRY_VERIFY_WITH_TIMEOUT((listedNow() - m_firstCheckIds).size() >= 3, kCheckBoundMs);
        const int noticesBefore = m_form->noticeWindow()->noticeCount();

        checkOpenAlert();
        expectNoMessages();

        const QMap<QString, QString> rows = storedRows(m_alertId);
        // Worked through: with A, B, C from the first check and B, C, D, E, F stored now, "new"
        // must be D, E, F and "seen" B, C. An item of the first check that is no longer stored
        // plays no part. The sum, 3 + 2 = 5, rules out any third status.
        const QSet<QString> fresh = withStatus(rows, QStringLiteral("new"));
        QVERIFY(fresh.size() >= 3);
        QCOMPARE(fresh, keys(rows) - m_firstCheckIds);
        QCOMPARE(withStatus(rows, QStringLiteral("seen")), keys(rows) & m_firstCheckIds);
        QCOMPARE(int(fresh.size() + withStatus(rows, QStringLiteral("seen")).size()), int(rows.size()));

        QTRY_COMPARE(readGrid(child<QTableView>("sgResults")).ids, keys(rows));
        const GridContent grid = readGrid(child<QTableView>("sgResults"));
        QCOMPARE(grid.marked, fresh);

        // With 2 notices before, this check adds two: the news at index 2 and the warning at index
        // 3, and the window then reads "3 of 4".
        const Notices seen = readNotices(m_form->noticeWindow());
        QCOMPARE(int(seen.texts.size()), noticesBefore + 2);
        QCOMPARE(seen.texts.at(noticesBefore), newItemsText(int(fresh.size())));
        // The news stays on view; the warning waits behind it.
        QCOMPARE(m_form->noticeWindow()->positionText(),
                 QStringLiteral("%1 of %2").arg(noticesBefore + 1).arg(noticesBefore + 2));
    }

    void noticeLinkOpensTheAlert()
    {
        QVERIFY(m_alertId > 0);
        // The second alert becomes the open one and its grid is empty, and the window is minimized
        // after that. So the link has both things to do: bring the window back and switch the
        // editor and the results to the first alert.
        addAlert(kOtherAlertName);
        QVERIFY(child<QLabel>("lbAlertID")->text() != QString::number(m_alertId));
        QCOMPARE(readGrid(child<QTableView>("sgResults")).ids, QSet<QString>());
        m_form->showMinimized();
        QTRY_VERIFY(m_form->isMinimized());

        NoticeWindow* notices = m_form->noticeWindow();
        // The new-items notice of the last check is on view, its warning behind.
        auto* label = notices->findChild<QLabel*>(QStringLiteral("lbNotice"));
        QVERIFY(label->text().contains(QStringLiteral("new auction(s) found.")));
        const QString target = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text()).captured(1);
        QCOMPARE(target, QString::number(m_alertId));
        // The label's signal is emitted directly, which runs the same connection as a click
        // without having to know where in the text the link is drawn.
        emit label->linkActivated(target);

        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->isMinimized());
        QCOMPARE(child<QLabel>("lbAlertID")->text(), QString::number(m_alertId));
        QCOMPARE(child<QLineEdit>("edName")->text(), kAlertName);
        QCOMPARE(child<QLineEdit>("edKeywords")->text(), kKeywords);
        QTRY_COMPARE(readGrid(child<QTableView>("sgResults")).ids, keys(storedRows(m_alertId)));
        expectNoMessages();
    }

    // Filters reach the service, which gives only matching lots; the check
    // keeps their details and the grid shows them.
    void aFilteredAlertGetsOnlyMatchingLots()
    {
        QVERIFY(m_alertId > 0);
        AlertFilters filters;
        filters.conditionIds = {1000};
        filters.markRelists = true;
        QVERIFY(saveAlertFilters(m_alertId, filters));
        checkOpenAlert();
        expectNoMessages();
        // The service's log line is cut after a while: the key is there.
        QVERIFY2(m_service->requestsTo(kSearchPath).last().contains(QLatin1String("itemDetails=True&conditionIds=1")),
                 qPrintable(m_service->requestsTo(kSearchPath).last()));

        const QMap<QString, QString> rows = storedRows(m_alertId);
        QVERIFY(!rows.isEmpty());
        const QHash<QString, StoredDetails> details = loadItemDetails(m_alertId);
        // Details and rows must cover the same ids: a row without details or details left over
        // from an unfiltered check would both fail here.
        QCOMPARE(QSet<QString>(details.keyBegin(), details.keyEnd()), keys(rows));
        for (const StoredDetails& stored : details) {
            QCOMPARE(stored.details.conditionId, QStringLiteral("1000"));
            QVERIFY(!stored.details.seller.isEmpty());
        }
        QTRY_COMPARE(readGrid(child<QTableView>("sgResults")).ids, keys(rows));
        const QAbstractItemModel* model = child<QTableView>("sgResults")->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString id = model->index(row, ResultsModel::kItemId).data().toString();
            if (id.isEmpty())
                continue;
            QCOMPARE(model->index(row, ResultsModel::kCondition).data().toString(),
                     details.value(id).details.conditionText());
            QVERIFY(model->index(row, ResultsModel::kSeller)
                        .data()
                        .toString()
                        .startsWith(details.value(id).details.seller));
        }
        // Off again: the plain request of before.
        QVERIFY(saveAlertFilters(m_alertId, AlertFilters{}));
        checkOpenAlert();
        // Saving a default AlertFilters must leave no trace in the request, so the key is absent
        // from the last search line altogether.
        QVERIFY(!m_service->requestsTo(kSearchPath).last().contains(QLatin1String("itemDetails")));
    }

    void closingDuringACheckEndsPromptly()
    {
        QVERIFY(m_alertId > 0);
        // A service that takes the request and never answers keeps the check running.
        HttpTestServer silent;
        silent.setHandler([](const RecordedRequest&) { return Answer::stall(); });
        // The host is changed while the window is already running, which works because each check
        // asks for it anew when it builds its request.
        qputenv("QUORVEL_SERVICE_HOST", silent.host().toLatin1());
        const QMap<QString, QString> rowsBefore = storedRows(m_alertId);

        auto* workers = checkWorkers();
        QSignalSpy ended(workers, &RunningChecks::checkEnded);
        QSignalSpy ending(m_form.get(), &MainWindow::programEnding);
        click("agbCheckSelected");
        // Once the request has arrived the check is certain to be in the middle of its fetch.
        // Closing any sooner might only test a check that had not begun.
        QTRY_COMPARE_WITH_TIMEOUT(int(silent.requests().size()), 1, kCheckBoundMs);
        QCOMPARE(status(kAlertName), QStringLiteral("Fetching data"));
        QCOMPARE(workers->runningCount(), 1);
        // A QPointer turns null when the worker is destroyed, so the test can watch for that
        // without touching a dead object.
        QPointer<CheckWorker> worker = workers->findChild<CheckWorker*>();
        QVERIFY(worker);

        m_form->close();
        // The check ended inside the close, well before its request could time out.
        QCOMPARE(ending.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(workers->runningCount(), 0);
        // The counts above are compared at once, as the ending must happen within close(). The
        // worker object itself may be deleted later by the event loop, hence a wait for this one.
        QTRY_VERIFY(worker.isNull());
        QVERIFY(!m_form->isVisible());
        // Nothing was reported or stored after the stop.
        QCOMPARE(status(kAlertName), QStringLiteral("Fetching data"));
        QCOMPARE(storedRows(m_alertId), rowsBefore);
        qputenv("QUORVEL_SERVICE_HOST", m_service->host().toLatin1());
    }
};

QUORVEL_TEST_GUI_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"

// The results view as the engine shows it: its pages of rows with Previous
// and Next, and its pictures from real servers on 127.0.0.1, served, never
// ending, dripping.
#include "EndlessHttpServer.h"
#include "ResultsFixture.h"
#include "WebEngineTestMain.h"
#include "alerts/AlertRecord.h"
#include "base/ProgramWide.h"
#include "results/ResultsPage.h"
#include "results/ResultsPanel.h"
#include "results/ResultsSchemeHandler.h"
#include "results/ResultsViewPages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace quorvel;
using quorvel::test::localTimeText;
using quorvel::test::StoredResult;

namespace {

// Handed to the panel as its clock and used for the stored times, so every row keeps its distance
// from now however long the test takes.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

QByteArray encoded(const QImage& image, const char* format)
{
    // The buffer writes straight into this array, so it holds the encoded picture once save()
    // returns.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(int width, int height, QImage::Format format, const char* type)
{
    QImage image(width, height, format);
    // A single flat colour compresses very well, so a picture can have millions of pixels and
    // still be sent in an instant.
    image.fill(Qt::darkCyan);
    return encoded(image, type);
}

// Pictures on 127.0.0.1: "/ok..." a real picture of 32 x 24, "/large.jpg" a
// photograph of 2000 x 1500, "/vast.png" one of 6000 x 4000 (a few kilobytes,
// 96 MB decoded), "/drip.jpg" one byte every 100 ms that never ends. Counts
// the requests.
class PictureServer : public QObject
{
public:
    PictureServer()
    {
        // No port is given, so the system picks a free one; host() tells which.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    // Host and port without a scheme, the form in which the stored rows hold their picture
    // addresses.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    int requests() const { return m_requests; }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray head = socket->readAll();
        // A long request can arrive in several pieces, each raising readyRead. Later pieces do not
        // begin with GET and so are not counted as further requests.
        if (!head.startsWith("GET "))
            return;
        ++m_requests;
        QByteArray body;
        QByteArray type = "image/png";
        if (head.startsWith("GET /ok")) {
            body = picture(32, 24, QImage::Format_RGB32, "PNG");
        } else if (head.startsWith("GET /large.jpg")) {
            body = picture(2000, 1500, QImage::Format_RGB32, "JPEG");
            type = "image/jpeg";
        } else if (head.startsWith("GET /vast.png")) {
            // One bit per pixel keeps the source at about 3 MB before compression, although an
            // engine would need four bytes for each of the 24 million pixels.
            body = picture(6000, 4000, QImage::Format_Mono, "PNG");
        }
        // An empty body means that none of the paths above matched; whatever is left gets the
        // dripping answer below.
        if (!body.isEmpty()) {
            // The connection stays open, so Content-Length is what tells the client where the
            // picture ends.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type
                          + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return;
        }
        // Promises 100000 bytes. At ten a second that takes almost three hours, so the client has
        // to give up by itself.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100000\r\n\r\n");
        // Owned by the socket, so the timer stops when the socket is destroyed and never writes to
        // one that is gone.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        drip->start(100);
    }

    QTcpServer m_server;
    int m_requests = 0;
};

// Runs a script beside the page's own world: the page itself runs none.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    // The result comes back later through this callback, so the function has to keep the event
    // loop running until done is set.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // When no answer comes within ten seconds, the result is an invalid QVariant, which reads as
    // 0, false or an empty text.
    return QTest::qWaitFor([&] { return done; }, 10000) ? result : QVariant();
}

} // namespace

// Every run gets a new window and panel, while the database and the data folder last for the whole
// class. Most tests go through store() and showResults() first and then put questions to the page
// by script.
class TestResultsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesOfAHundredWithPreviousAndNext();
    void pageOnShowComesBackAfterARelease();
    void nextAlertReplacesThePageOnView_data();
    void nextAlertReplacesThePageOnView();
    void heldPageWaitsForItsRows();
    void picturesComeWithinTheirBounds();

private:
    StoredResult row(int i, const QString& picture = {}) const;
    // Stores rows 1 to count for the default alert. The optional function gives the picture
    // address for a row number.
    bool store(int count, const std::function<QString(int)>& picture = {});
    // Loads alert 1 with the page's tab in front; the loaded view, or null.
    QWebEngineView* showResults();
    // True once the view has loaded this very address; a failed load or another address gives
    // false.
    bool waitForPage(QWebEngineView* view, const QUrl& address);

    std::unique_ptr<test::ResultsDatabase> m_db;
    QTemporaryDir m_dataFolder;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window and destroyed with it in cleanup(), so the pointer is good only between
    // init() and cleanup().
    ResultsPanel* m_panel = nullptr;
    // Addresses the panel asked to have opened outside. They are recorded here, so no browser
    // starts during the tests.
    QList<QUrl> m_opened;
};

void TestResultsView::initTestCase()
{
    // Item links lead back to this computer, so even a link that was followed by mistake would not
    // leave it.
    qputenv("QUORVEL_AFFILIATE_HOST", "127.0.0.1:9");
    m_db = std::make_unique<test::ResultsDatabase>();
    QVERIFY(m_db->isOpen());
    // The closing slash is needed because file names are appended directly, as the test that reads
    // data.html does.
    programWide.dataFolder = m_dataFolder.path() + QLatin1Char('/');
    programWide.templateFile = QStringLiteral("_smytmpf.dat");
}

void TestResultsView::init()
{
    m_db->clear();
    m_opened.clear();
    m_window = std::make_unique<QWidget>();
    m_panel = new ResultsPanel(m_window.get());
    m_panel->setTemplateFolder(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QLatin1Char('/'));
    // Without the fixed clock the stored auctions would lie years in the past, and even the
    // Anytime window would leave them out.
    m_panel->setClock([] { return kNow; });
    m_panel->setUrlOpener([this](const QUrl& address) {
        m_opened.append(address);
        return true;
    });
    m_window->resize(1000, 600);
    m_window->show();
    // The view belongs to a window that is really shown: hiding the window makes the panel give it
    // up, which the release test relies on.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestResultsView::cleanup()
{
    // Takes the panel and its view along, so nothing is still showing old rows when the next
    // init() clears the database.
    m_window.reset();
}

StoredResult TestResultsView::row(int i, const QString& picture) const
{
    StoredResult stored;
    // Id, end time and title all follow from the row number. Row 101 is item 500101, ends 161
    // seconds from now and is titled "Lot number 101", so a title tells which row is on the page.
    stored.itemId = QString::number(500000 + i);
    stored.localStartTime = localTimeText(kNow.addSecs(-7200));
    stored.localEndTime = localTimeText(kNow.addSecs(60 + i));
    stored.title = QStringLiteral("Lot number %1").arg(i);
    stored.picture = picture;
    return stored;
}

bool TestResultsView::store(int count, const std::function<QString(int)>& picture)
{
    for (int i = 1; i <= count; ++i) {
        // Calling an empty std::function throws, so it is tested first; without one, the row gets
        // no picture.
        if (!m_db->insert(row(i, picture ? picture(i) : QString())))
            return false;
    }
    return true;
}

QWebEngineView* TestResultsView::showResults()
{
    m_panel->showPageTab();
    // Set up before the load starts, so the signal cannot be missed.
    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);
    // Index 6 is the widest window, so none of the stored rows drops out because of its time.
    m_panel->loadResults(QStringLiteral("1"), kAllAuctions, 6, QStringLiteral("View"));
    if (!shown.wait(10000))
        return nullptr;
    QWebEngineView* view = m_panel->pageView();
    // The signal tells that the rows are there, not that the engine has finished drawing them, so
    // the first page is awaited as well.
    return view && waitForPage(view, ResultsViewPages::pageAddress(1)) ? view : nullptr;
}

bool TestResultsView::waitForPage(QWebEngineView* view, const QUrl& address)
{
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    // A load that has already finished sends no further signal, so the current state is checked
    // before waiting. Otherwise the signal must report success and the address must match.
    return (view->url() == address && !view->page()->isLoading())
           || (loaded.wait(20000) && loaded.last().first().toBool() && view->url() == address);
}

void TestResultsView::pagesOfAHundredWithPreviousAndNext()
{
    PictureServer pictures;
    // Each row has a picture path of its own, so no two rows can share an answer and the number of
    // requests equals the number of rows asked for.
    QVERIFY(store(250, [&](int i) { return pictures.host() + QStringLiteral("/ok-%1.png").arg(i); }));
    QWebEngineView* view = showResults();
    QVERIFY(view);
    // The pictures of the page on show, not of the 250.
    QTRY_COMPARE(pictures.requests(), 100);
    // Reaching 100 does not prove that it stops there. The pause gives requests for the other 150
    // rows time to show up.
    QTest::qWait(300);
    QCOMPARE(pictures.requests(), 100);
    const QString rows = QStringLiteral("document.querySelectorAll('tr.itemrow').length");
    const QString firstTitle = QStringLiteral("document.querySelector('tr.itemrow td.item a').textContent");
    QCOMPARE(evaluate(view->page(), rows).toInt(), 100);
    QCOMPARE(evaluate(view->page(), firstTitle).toString(), QStringLiteral("Lot number 1"));
    // The page on disk holds them all.
    QFile file(programWide.dataFolder + QStringLiteral("data.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is not split into pages: it has the 250 rows while the view shows 100.
    QCOMPARE(file.readAll().count("<tr class=\"itemrow\">"), 250);

    // Next, as the user follows it: the view moves on, nothing opens outside.
    evaluate(view->page(), QStringLiteral("document.querySelector('a[rel=next]').click()"));
    QVERIFY(waitForPage(view, ResultsViewPages::pageAddress(2)));
    QCOMPARE(evaluate(view->page(), rows).toInt(), 100);
    // Page 2 starts after the first 100 rows, so its first title is number 101.
    QCOMPARE(evaluate(view->page(), firstTitle).toString(), QStringLiteral("Lot number 101"));
    // Page 2 adds its own 100 pictures to the 100 of the first page.
    QTRY_COMPARE(pictures.requests(), 200);
    evaluate(view->page(), QStringLiteral("document.querySelector('a[rel=next]').click()"));
    QVERIFY(waitForPage(view, ResultsViewPages::pageAddress(3)));
    // The last page holds what is left: 250 less two full pages is 50. It offers no Next.
    QCOMPARE(evaluate(view->page(), rows).toInt(), 50);
    QCOMPARE(evaluate(view->page(), QStringLiteral("document.querySelectorAll('a[rel=next]').length")).toInt(), 0);
    evaluate(view->page(), QStringLiteral("document.querySelector('a[rel=prev]').click()"));
    QVERIFY(waitForPage(view, ResultsViewPages::pageAddress(2)));
    // Checked after three moves between pages and before the item link below, which does add an
    // entry.
    QVERIFY(m_opened.isEmpty());

    // An item link still goes to the user's browser.
    evaluate(view->page(), QStringLiteral("document.querySelector('tr.itemrow td.item a').click()"));
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().scheme(), QStringLiteral("http"));
    // Following an item link must not move the view, which stays on the page the user was reading.
    QCOMPARE(view->url(), ResultsViewPages::pageAddress(2));
}

void TestResultsView::pageOnShowComesBackAfterARelease()
{
    QVERIFY(store(150));
    // The view is given up 50 ms after it is hidden, so the test does not have to wait for the
    // usual delay.
    m_panel->setReleaseDelay(50);
    QWebEngineView* view = showResults();
    QVERIFY(view);
    evaluate(view->page(), QStringLiteral("document.querySelector('a[rel=next]').click()"));
    QVERIFY(waitForPage(view, ResultsViewPages::pageAddress(2)));
    m_window->hide();
    // Once the view is released, the old pointer is dead; from here on the test uses the one
    // fetched again after show().
    QTRY_VERIFY(!m_panel->pageView());
    m_window->show();
    QWebEngineView* again = m_panel->pageView();
    QVERIFY(again);
    // Page 2 and not page 1: the number of the page on show has to outlive the view that showed
    // it.
    QVERIFY(waitForPage(again, ResultsViewPages::pageAddress(2)));
}

void TestResultsView::nextAlertReplacesThePageOnView_data()
{
    QTest::addColumn<bool>("resetAtOnce");
    QTest::newRow("next alert") << false;
    QTest::newRow("reset while its rows are read") << true;
}

// The view asks for the next alert's first page before its rows are read:
// it gets those rows, never the last alert's, and a load given up leaves no
// page waiting.
void TestResultsView::nextAlertReplacesThePageOnView()
{
    QFETCH(bool, resetAtOnce);
    QVERIFY(store(150));
    for (int i = 1; i <= 120; ++i) {
        // Numbers from 1001 up give item ids from 501001, clear of the 500001 to 500150 used by
        // alert 1.
        StoredResult other = row(1000 + i);
        other.alertId = 2;
        other.title = QStringLiteral("Second alert lot %1").arg(i);
        QVERIFY(m_db->insert(other));
    }
    QWebEngineView* view = showResults();
    QVERIFY(view);
    // A new spy, made after the first load, so it counts signals of the second alert alone.
    QSignalSpy shown(m_panel, &ResultsPanel::resultsShown);
    m_panel->loadResults(QStringLiteral("2"), kAllAuctions, 6, QStringLiteral("Other"));
    if (resetAtOnce) {
        // Called before the event loop runs again, so the load has been started but its rows
        // cannot have been delivered yet.
        m_panel->resetResults();
        const auto* stack = m_panel->findChild<QStackedWidget*>(QStringLiteral("pnlResultsPage"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnlEmptyPage"));
        QTest::qWait(300);
        // The pause gives a load that was given up the chance to report anyway. It must stay
        // silent and leave the empty page in front.
        QCOMPARE(shown.count(), 0);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnlEmptyPage"));
        // The same load again, to show that giving one up does not block the next.
        m_panel->loadResults(QStringLiteral("2"), kAllAuctions, 6, QStringLiteral("Other"));
    }
    QVERIFY(shown.wait(10000));
    // Fetched again, since the panel is free to replace its view between loads.
    view = m_panel->pageView();
    QVERIFY(view);
    QVERIFY(waitForPage(view, ResultsViewPages::pageAddress(1)));
    const QString firstTitle = QStringLiteral("document.querySelector('tr.itemrow td.item a').textContent");
    // Both alerts use the same address for page 1, so waiting for the address can be satisfied by
    // the old page. The title tells them apart, and it is tried repeatedly until the new page is
    // in.
    QTRY_COMPARE(evaluate(view->page(), firstTitle).toString(), QStringLiteral("Second alert lot 1"));
    QCOMPARE(evaluate(view->page(), QStringLiteral("document.querySelectorAll('tr.itemrow').length")).toInt(), 100);
    // The total belongs to the second alert as well: 120 rows, not the 150 of the first.
    QVERIFY(evaluate(view->page(), QStringLiteral("document.querySelector('tr.pager').textContent"))
                .toString()
                .contains(QStringLiteral("of 120")));
}

// A page asked for while the rows are read is answered when they come, with
// them, not before and not with what was served until then.
void TestResultsView::heldPageWaitsForItsRows()
{
    const auto templateFile = readTemplateFile(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR")
                                               + QStringLiteral("/_smytmpf.dat"));
    QVERIFY(templateFile);
    // Makes a list of one row. The item id is the same each time, so the title alone tells the old
    // list from the new.
    const auto rowTitled = [](const QString& title) {
        ResultRow result;
        result.itemId = QStringLiteral("700001");
        result.title = title;
        return std::make_shared<const std::vector<ResultRow>>(1, result);
    };
    ResultsSchemeHandler scheme;
    // There is something to serve before the hold begins, so a handler that ignored the hold would
    // answer at once with the old lot.
    scheme.setPages(ResultsViewPages(*templateFile, rowTitled(QStringLiteral("Old lot"))));
    // Declared after the handler and before the page. Locals are destroyed in reverse order, so
    // the page goes before its profile, and the profile before the handler it uses but does not
    // own.
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler(kResultsScheme.toLatin1(), &scheme);
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    // The hold has to begin before the load, or the request could be answered with the old rows.
    scheme.holdPages();
    page.load(ResultsViewPages::pageAddress(1));
    // A full second without a finished load shows that the request is waiting, neither answered
    // nor refused.
    QVERIFY(!loaded.wait(1000));
    // New pages end the hold: the waiting request is answered from them with no second load.
    scheme.setPages(ResultsViewPages(*templateFile, rowTitled(QStringLiteral("New lot"))));
    QVERIFY(loaded.wait(10000));
    QVERIFY(loaded.last().first().toBool());
    QCOMPARE(evaluate(&page, QStringLiteral("document.querySelector('tr.itemrow td.item a').textContent")).toString(),
             QStringLiteral("New lot"));
}

void TestResultsView::picturesComeWithinTheirBounds()
{
    PictureServer pictures;
    test::EndlessHttpServer endless({});
    PictureLimits limits;
    // Short enough that the dripping picture is cut off well within the ten seconds allowed below.
    limits.deadlineMs = 1500;
    m_panel->setPictureLimits(limits);
    // The authority is host and port without the scheme, matching what PictureServer::host()
    // gives.
    const QString endlessHost = QUrl(endless.base()).authority();
    // Row 1 a real picture, 2 one that drips, 3 to 58 the same endless one,
    // 59 a large photograph, 60 a picture larger than any listing's.
    QVERIFY(store(60, [&](int i) {
        if (i == 1)
            return pictures.host() + QStringLiteral("/ok.png");
        if (i == 2)
            return pictures.host() + QStringLiteral("/drip.jpg");
        if (i == 59)
            return pictures.host() + QStringLiteral("/large.jpg");
        if (i == 60)
            return pictures.host() + QStringLiteral("/vast.png");
        // The same address for 56 rows, so the number of requests shows whether rows with one
        // picture share its download.
        return endlessHost + QStringLiteral("/same.jpg");
    }));
    m_window->resize(1000, 2000); // every picture near the view
    QWebEngineView* view = showResults();
    QVERIFY(view);
    const auto width = [&](int row) {
        // Rows count from 1 and the script's list from 0. The natural width is that of the picture
        // as received, and 0 when it could not be loaded.
        return evaluate(view->page(),
                        QStringLiteral("document.querySelectorAll('td.image img')[%1].naturalWidth").arg(row - 1))
            .toInt();
    };
    const auto settled = [&](int row) {
        // An image counts as complete when it has failed as well as when it has loaded, so this
        // says that the wait is over and width() says how it ended.
        return evaluate(view->page(),
                        QStringLiteral("document.querySelectorAll('td.image img')[%1].complete").arg(row - 1))
            .toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(1) && settled(2) && settled(3) && settled(58) && settled(59) && settled(60),
                             10000);
    QCOMPARE(width(1), 32);
    // Cut off: the dripping one at its deadline, the endless one at its cap.
    QCOMPARE(width(2), 0);
    QCOMPARE(width(3), 0);
    QCOMPARE(width(58), 0);
    // The photograph reaches the engine made small; the vast one not at all.
    QCOMPARE(width(59), 128);
    QCOMPARE(width(60), 0);
    // The endless picture was asked for once or a few times, not once a
    // row, and what it sent stays near the cap.
    QVERIFY2(endless.requests() <= 6, qPrintable(QString::number(endless.requests())));
    // The program has to close these connections itself, because the server would go on sending.
    // Closing can take a moment, hence the repeated try.
    QTRY_COMPARE(endless.openConnections(), 0);
    // The bound grows with the requests made, 16 MB for each, so a repeated request is allowed for
    // but an unlimited download is not.
    QVERIFY2(endless.bytesSent() < qint64(endless.requests()) * 16 * 1024 * 1024,
             qPrintable(QString::number(endless.bytesSent())));
    // The view reached no picture itself: each came through the program.
    QCOMPARE(pictures.requests(), 4);
}

QUORVEL_TEST_WEBENGINE_MAIN(TestResultsView)
#include "tst_resultsview.moc"

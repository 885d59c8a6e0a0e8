/*
 * Loads small pages from a temporary directory into a live web view and checks which navigations
 * the page takes itself, which are handed outside, and what the content may run or fetch. Before
 * each test init builds a new profile, view and page, with an opener that notes addresses in
 * m_opened instead of starting a browser. Tests write their HTML with writePage, load it with
 * showAndWait, then navigate, click or wait and compare the page and m_opened. Engine work is
 * asynchronous, so results are awaited through signals or by trying again.
 */
#include "WebEngineTestMain.h"
#include "results/ResultsPage.h"
#include "results/ResultsWebPage.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace quorvel;

namespace {

// Loads a page the way the results panel does and waits until it shows.
bool showAndWait(ResultsWebPage& page, const QUrl& address)
{
    // The spy has to exist before the load starts, or the signal could be missed.
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    // A plain load would not do here: once a page is showing, laterNavigationsGoToTheBrowser
    // expects load to leave it in place.
    page.showResultsPage(address);
    // False both when nothing finishes within 20 seconds and when the load finishes but reports
    // failure in its first argument.
    return finished.wait(20000) && finished.first().first().toBool();
}

// A server on 127.0.0.1 that notes the path of every request and answers
// each with an empty picture.
class RecordingServer : public QTcpServer
{
public:
    RecordingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // The socket is also the context object, so this connection ends with the socket.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request starts like "GET /pic.gif HTTP/1.1", so the second word between spaces
                // is the path.
                const QList<QByteArray> words = socket->readAll().split(' ');
                if (words.size() > 1)
                    paths.append(QString::fromLatin1(words.at(1)));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                // Closes only after the answer still waiting to be written has gone out.
                socket->disconnectFromHost();
            });
            // Deletion is deferred because the socket is still emitting its own signal at this
            // point.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // With no port given the system picks a free one, which the test reads from serverPort. A
        // failure is not reported here, so the caller asks isListening.
        listen(QHostAddress::LocalHost);
    }

    // Paths in order of arrival, repeats included, so comparing the whole list also shows how
    // often something was fetched.
    QStringList paths;
};

} // namespace

class TestResultsWebPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstNavigationShowsThePage();
    void laterNavigationsGoToTheBrowser_data();
    void laterNavigationsGoToTheBrowser();
    void clickedLinkOpensOutside();
    void watchLinkStaysInTheProgram();
    void scriptsDoNotRun();
    void policyLetsOnlyPicturesIn();
    void startedProgramsKeepTheirGl();

private:
    QString writePage(const QString& name, const QString& html);

    // Lives as long as the test object. Tests reuse names such as data.html, and each write
    // replaces the earlier content.
    QTemporaryDir m_dir;
    // Declared first so it goes last: a profile must outlive its pages.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
    // Not owned through this pointer: the page is given the view at construction and goes with it,
    // so the pointer is valid only from init to cleanup.
    ResultsWebPage* m_page = nullptr;
    // What the opener was asked to open in the current test, in order.
    QList<QUrl> m_opened;
};

QString TestResultsWebPage::writePage(const QString& name, const QString& html)
{
    const QString path = m_dir.path() + QLatin1Char('/') + name;
    QFile file(path);
    // A failed open is not reported here; a file that is not there then shows up as a failed load
    // in showAndWait.
    if (file.open(QIODevice::WriteOnly))
        file.write(html.toUtf8());
    return path;
}

void TestResultsWebPage::init()
{
    m_opened.clear();
    // A profile made without a storage name is off the record, so no cookies or cache on disk pass
    // from one test to the next.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_view = std::make_unique<QWebEngineView>();
    // Large enough for the click at (50, 50) in the link tests to land inside the view.
    m_view->resize(600, 400);
    m_page = new ResultsWebPage(m_profile.get(), m_view.get());
    // Returning true tells the page that the address was opened, though nothing is started.
    m_page->setUrlOpener([this](const QUrl& address) {
        m_opened.append(address);
        return true;
    });
    m_view->setPage(m_page);
    m_view->show();
}

void TestResultsWebPage::cleanup()
{
    // The view takes its page with it, so it must go before the profile the page uses.
    m_view.reset();
    m_profile.reset();
}

void TestResultsWebPage::firstNavigationShowsThePage()
{
    const QUrl first = QUrl::fromLocalFile(
        writePage(QStringLiteral("data.html"), QStringLiteral("<title>one</title>")));
    QVERIFY(showAndWait(*m_page, first));
    QCOMPARE(m_page->url(), first);
    QCOMPARE(m_page->title(), QStringLiteral("one"));

    // The next load shows its page too.
    const QUrl second = QUrl::fromLocalFile(
        writePage(QStringLiteral("again.html"), QStringLiteral("<title>two</title>")));
    QVERIFY(showAndWait(*m_page, second));
    QCOMPARE(m_page->url(), second);
    QVERIFY(m_opened.isEmpty());
}

void TestResultsWebPage::laterNavigationsGoToTheBrowser_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://127.0.0.1:9/itm/1" << true;
    QTest::newRow("https") << "https://127.0.0.1:9/itm/1" << true;
    // Neither shown nor handed on: addresses of this kind and of the data kind below are simply
    // dropped.
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
}

void TestResultsWebPage::laterNavigationsGoToTheBrowser()
{
    QFETCH(QString, target);
    QFETCH(bool, opened);
    const QUrl results = QUrl::fromLocalFile(
        writePage(QStringLiteral("data.html"), QStringLiteral("<title>results</title>")));
    QVERIFY(showAndWait(*m_page, results));

    QSignalSpy finished(m_page, &QWebEnginePage::loadFinished);
    m_page->load(QUrl(target));
    // A navigation that is turned away still ends in loadFinished. Its success flag is left
    // unchecked, since the comparisons below tell the outcome.
    QVERIFY(finished.wait(20000));
    QCOMPARE(m_opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_opened.first(), QUrl(target));
    // Whether or not the target was handed on, the results must still be showing.
    QCOMPARE(m_page->url(), results);
    QCOMPARE(m_page->title(), QStringLiteral("results"));
}

void TestResultsWebPage::clickedLinkOpensOutside()
{
    // Without a margin and as a block 400 pixels high, the link covers the point that is clicked.
    const QString html = QStringLiteral("<html><body style=\"margin:0\"><a href=\"http://127.0.0.1:9/itm/42\" "
                                        "style=\"display:block;width:100%;height:400px\">item</a></body></html>");
    const QUrl results = QUrl::fromLocalFile(writePage(QStringLiteral("data.html"), html));
    QVERIFY(showAndWait(*m_page, results));
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    // The page may need a moment before its first frame takes input; the
    // surface is asked for each time, as a navigation may replace it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QWidget* surface = m_view->focusProxy();
            // The condition runs again until it holds, and a click can take effect after the next
            // one has been sent. More than one address may therefore arrive, which is why the
            // first is compared and not the count.
            if (m_opened.isEmpty() && surface)
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
            return !m_opened.isEmpty();
        }(),
        20000);
    QCOMPARE(m_opened.first(), QUrl(QStringLiteral("http://127.0.0.1:9/itm/42")));
    QCOMPARE(m_page->url(), results);
}

void TestResultsWebPage::watchLinkStaysInTheProgram()
{
    const QString html = QStringLiteral("<html><body style=\"margin:0\"><a href=\"quorvel-watch:42\" "
                                        "style=\"display:block;width:100%;height:400px\">Watch</a></body></html>");
    const QUrl results = QUrl::fromLocalFile(writePage(QStringLiteral("data.html"), html));
    QVERIFY(showAndWait(*m_page, results));
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Made before the first click, so no request can slip past it.
    QSignalSpy watch(m_page, &ResultsWebPage::watchRequested);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QWidget* surface = m_view->focusProxy();
            if (watch.isEmpty() && surface)
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
            return !watch.isEmpty();
        }(),
        20000);
    // The signal carries what follows the colon in quorvel-watch:42, without the scheme.
    QCOMPARE(watch.first().first().toString(), QStringLiteral("42"));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_page->url(), results);
}

void TestResultsWebPage::scriptsDoNotRun()
{
    // Two ways for a script to run: a script element, and the error handler of a picture that
    // cannot load. The HTML does not go through withContentPolicy, so the page itself has to keep
    // both from running.
    const QString html = QStringLiteral("<html><head><title>quiet</title></head><body>"
                                        "<script>document.title = 'ran';</script>"
                                        "<img src=\"x:\" onerror=\"document.title = 'ran'\"></body></html>");
    QVERIFY(showAndWait(*m_page, QUrl::fromLocalFile(writePage(QStringLiteral("s.html"), html))));
    // The error handler could fire after the load has finished, so the title is read only after a
    // pause.
    QTest::qWait(200);
    QCOMPARE(m_page->title(), QStringLiteral("quiet"));
}

void TestResultsWebPage::policyLetsOnlyPicturesIn()
{
    RecordingServer server;
    QVERIFY(server.isListening());
    const QString origin = QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort());
    // A style sheet, a frame and a picture all point at the recording server, so each one that
    // gets past the policy leaves its path there.
    const QString html = withContentPolicy(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"") + origin
                                           + QStringLiteral("/sheet.css\"></head><body><iframe src=\"") + origin
                                           + QStringLiteral("/frame.html\"></iframe><img src=\"") + origin
                                           + QStringLiteral("/pic.gif\"></body></html>"));
    QVERIFY(showAndWait(*m_page, QUrl::fromLocalFile(writePage(QStringLiteral("p.html"), html))));

    // The picture is awaited first: it proves that the page can reach the server, without which
    // missing requests would mean nothing.
    QTRY_VERIFY_WITH_TIMEOUT(server.paths.contains(QStringLiteral("/pic.gif")), 10000);
    // Leaves time for a late request for the sheet or the frame to arrive.
    QTest::qWait(300);
    QCOMPARE(server.paths, QStringList{QStringLiteral("/pic.gif")});
    QVERIFY(m_opened.isEmpty());
}

// The engine's set-up turns GL off for this program only: a browser started
// to open a link must not inherit that.
void TestResultsWebPage::startedProgramsKeepTheirGl()
{
    const QString page = writePage(QStringLiteral("gl.html"),
                                   withContentPolicy(QStringLiteral("<html><body>page</body></html>")));
    // The engine must be running before the child starts, so that its set-up has already had its
    // effect on the environment.
    QVERIFY(showAndWait(*m_page, QUrl::fromLocalFile(page)));
    QProcess child;
    // The child inherits this program's environment. The brackets tell an empty variable, printed
    // as [], from a shell that printed nothing.
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo \"[$QT_XCB_GL_INTEGRATION]\"")});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("[]"));
}

QUORVEL_TEST_WEBENGINE_MAIN(TestResultsWebPage)
#include "tst_resultswebpage.moc"

/*
 * Exercises the help-side windows and commands: the about box, proxy dialog, search help, links
 * page, outreach pages and bug report. init() starts a local HTTP server and makes it the edition
 * host; makeCommands() then builds a bare main window, its menu and the commands. That order
 * matters, because making the commands already requests the links page from the host. Addresses
 * meant for the user's browser are collected in m_opened instead of being opened. The last test
 * goes through a real MainWindow to see that it wires the same commands.
 */
#include "../results/WebEngineTestMain.h"
#include "FontSizes.h"
#include "HttpTestServer.h"
#include "LabelFit.h"
#include "app/AboutBox.h"
#include "app/BugReportCommand.h"
#include "app/HelpCommands.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/RecommendedLinksDialog.h"
#include "app/SearchHelpDialog.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "net/Endpoints.h"
#include "net/ProxyDialog.h"
#include "net/ProxySettings.h"
#include "platform/Folders.h"
#include "storage/Database.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The relative image shows which address the page is resolved against, and the script would change
// the title from "Links" to "scripted" if scripts ran.
const QByteArray kLinksPage = QByteArrayLiteral("<html><head><title>Links</title></head><body>"
                                                "<img src=\"pictures/logo.gif\">"
                                                "<a id=\"out\" href=\"http://example.com/shop\">Shop</a>"
                                                "<script>document.title = 'scripted';</script>"
                                                "</body></html>");

// What a script-free page can still tell: its title.
QString titleOf(QWebEngineView* view)
{
    // A null view gives an empty title, so a comparison with "Links" fails instead of crashing.
    return view ? view->page()->title() : QString();
}

} // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so no server,
// window or recorded address carries over from one to the next.
class TestHelpWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowsAreMadeOnceInTheEditionLook();
    void aboutShownTwiceIsOneWindow();
    void enterClosesAbout();
    void aboutTextsFitAtAnyFontSize_data();
    void aboutTextsFitAtAnyFontSize();
    void proxyDialogOpensWithoutBlocking();
    void searchHelpShowsTheSyntaxTable();
    void outreachCommandsOpenTheirPages_data();
    void outreachCommandsOpenTheirPages();
    void linksPageIsRequestedAtStartWithoutAWebEngine();
    void linksPageShownWhenFirstOpened();
    void linksPageThatFailsShowsTheViewsOwnFailure();
    void linksPageIsNotFetchedThroughTheProxy();
    void escapeClosesTheLinksWindow();
    void reportBugAnswers_data();
    void reportBugAnswers();
    void mainWindowWiresTheCommands();

private:
    // The main window's menu and the commands, as the program wires them.
    void makeCommands();
    void trigger(QAction* action) { action->trigger(); }
    qsizetype requestsFor(const QString& path) const
    {
        // Counted by path, so that the page's image does not disturb the count: after the page and
        // its logo were fetched there are two requests, but one for the links path.
        return std::count_if(m_edition->requests().cbegin(), m_edition->requests().cend(),
                             [&](const RecordedRequest& request) { return request.path() == path; });
    }

    std::unique_ptr<HttpTestServer> m_edition;
    std::unique_ptr<QMainWindow> m_main;
    // Filled by makeCommands() and not cleared by cleanup(), so its actions may be used only after
    // makeCommands() in the same test.
    MainMenu m_menu;
    // Not deleted here: it is made with m_main and forgotten when m_main goes.
    HelpCommands* m_commands = nullptr;
    QList<QUrl> m_opened;
};

void TestHelpWindows::init()
{
    // A new server for each test starts with no recorded requests, which exact counts such as
    // size() == 1 depend on.
    m_edition = std::make_unique<HttpTestServer>();
    m_edition->setHandler([](const RecordedRequest& request) {
        if (request.path() == endpoints::kRecommendedLinksPath)
            return Answer::ok(kLinksPage);
        // Any other path, such as the page's logo, gets a bare GIF signature; the tests count that
        // request and do not look at the picture.
        return Answer::ok(QByteArrayLiteral("GIF89a"));
    });
    // Has to be in place before makeCommands(), which is when the links page is asked for.
    programWide.editionHost = m_edition->host();
    // The expected texts are built on this title, for example "Close Quorvel Alert now?".
    programWide.productTitle = QStringLiteral("Quorvel Alert");
    m_opened.clear();
}

void TestHelpWindows::cleanup()
{
    // The window goes before the server, so nothing in it outlives the host it talks to.
    m_main.reset();
    m_commands = nullptr;
    m_edition.reset();
}

void TestHelpWindows::makeCommands()
{
    // A plain window with a menu bar is enough here; mainWindowWiresTheCommands() covers the
    // program's own window.
    m_main = std::make_unique<QMainWindow>();
    m_menu = buildMainMenu(m_main->menuBar());
    m_commands = new HelpCommands(m_main.get());
    m_commands->connectMenu(m_menu);
    // Records the address and returns true without starting a browser.
    m_commands->setUrlOpener([this](const QUrl& address) {
        m_opened << address;
        return true;
    });
}

void TestHelpWindows::windowsAreMadeOnceInTheEditionLook()
{
    makeCommands();
    // Nothing has been triggered yet, so finding exactly one of each shows that the windows are
    // made in advance and not on first use.
    for (const char* name : {"dlgProxyW", "TForm5", "TForm7", "TForm8"})
        QCOMPARE(m_main->findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1);
    AboutBox* about = m_commands->aboutBox();
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lbProductName"))->text(), QStringLiteral("Quorvel Alert"));
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lbVersion"))->text(),
             QStringLiteral("Version ") + kProgramVersion);
    QVERIFY(about->findChild<QLabel*>(QStringLiteral("lbSupport"))
                ->text()
                .startsWith(QStringLiteral("For support contact ")));
    QCOMPARE(m_commands->linksWindow()->findChild<QLabel*>(QStringLiteral("lbHeading"))->text(),
             QStringLiteral("Quorvel Alert Recommended links"));
    // The edition look reaches the buttons.
    for (QWidget* window : QList<QWidget*>{about, m_commands->searchHelp(), m_commands->proxyDialog()}) {
        // The about box is closed by "agbOK", the other two by "agbClose"; a style sheet on that
        // button shows the look was applied.
        const auto* button = window->findChild<QPushButton*>(window == about ? QStringLiteral("agbOK")
                                                                             : QStringLiteral("agbClose"));
        QVERIFY2(!button->styleSheet().isEmpty(), qPrintable(window->objectName()));
    }
    // Making the windows in advance must not show them.
    for (QWidget* window : QList<QWidget*>{about, m_commands->linksWindow(), m_commands->searchHelp()})
        QVERIFY(!window->isVisible());
}

void TestHelpWindows::aboutShownTwiceIsOneWindow()
{
    makeCommands();
    trigger(m_menu.aboutProgram);
    QVERIFY(m_commands->aboutBox()->isVisible());
    QVERIFY(!m_commands->aboutBox()->isModal());
    // The button only hides the box: the same object is asked for its visibility afterwards and is
    // shown again below.
    m_commands->aboutBox()->findChild<QPushButton*>(QStringLiteral("agbOK"))->click();
    QVERIFY(!m_commands->aboutBox()->isVisible());

    trigger(m_menu.aboutProgram);
    // The second trigger comes while the box is open; it must neither hide it nor make another.
    trigger(m_menu.aboutProgram);
    QVERIFY(m_commands->aboutBox()->isVisible());
    QCOMPARE(m_main->findChildren<AboutBox*>().size(), 1);
}

void TestHelpWindows::enterClosesAbout()
{
    AboutBox about;
    about.show();
    // Without an active window there is no focus widget to send the key to.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QWidget* focus = QApplication::focusWidget();
    // When nothing inside has the focus, the key goes to the box itself; Enter must close it
    // either way.
    QTest::keyClick(focus ? focus : &about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
}

void TestHelpWindows::aboutTextsFitAtAnyFontSize_data()
{
    addFontSizeRows();
}

void TestHelpWindows::aboutTextsFitAtAnyFontSize()
{
    QFETCH(int, pointSize);
    // Made before the box, so that the labels are laid out in this size from the start.
    const ApplicationFontSize font(pointSize);
    AboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // 308 by 202 is the smallest size allowed; a larger font may make the box grow.
    QVERIFY(about.width() >= 308 && about.height() >= 202);
    const auto* support = about.findChild<QLabel*>(QStringLiteral("lbSupport"));
    // Makes sure the support label holds an address, so that the fit check below measures the full
    // text and not a stub.
    QVERIFY(support->text().contains(QLatin1Char('@')));
    for (const QLabel* label : about.findChildren<QLabel*>())
        QVERIFY2(showsItsWholeText(label), qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
}

void TestHelpWindows::proxyDialogOpensWithoutBlocking()
{
    makeCommands();
    trigger(m_menu.configureProxy);
    QVERIFY(m_commands->proxyDialog()->isVisible());
    // A modal box run from the trigger would not have returned before it was closed; here the test
    // goes on with the dialog still open.
    QVERIFY(!m_commands->proxyDialog()->isModal());
    QCOMPARE(m_commands->proxyDialog()->windowTitle(), QStringLiteral("Proxy Settings"));
}

void TestHelpWindows::searchHelpShowsTheSyntaxTable()
{
    makeCommands();
    m_commands->showSearchHelp();
    SearchHelpDialog* help = m_commands->searchHelp();
    QVERIFY(help->isVisible());
    const auto* table = help->findChild<QTableWidget*>(QStringLiteral("sgSearchHelp"));
    // Rows and columns count from 0, so item(6, 2) below is the last row's entry under "Example of
    // use".
    QCOMPARE(table->rowCount(), 7);
    QStringList header;
    for (int column = 0; column < table->columnCount(); ++column)
        header << table->horizontalHeaderItem(column)->text();
    QCOMPARE(header, (QStringList{QStringLiteral("Modifier"), QStringLiteral("What it does"),
                                  QStringLiteral("Example of use"), QStringLiteral("The search will return")}));
    QCOMPARE(table->item(3, 2)->text(), QStringLiteral("\"ipod nano\""));
    QCOMPARE(table->item(5, 2)->text(), QStringLiteral("ipod -(cover, accessory,shuffle)"));
    QCOMPARE(table->item(6, 2)->text(), QStringLiteral("ipod*"));
    help->findChild<QPushButton*>(QStringLiteral("agbClose"))->click();
    QVERIFY(!help->isVisible());
}

void TestHelpWindows::outreachCommandsOpenTheirPages_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("editionHost");
    QTest::addColumn<QString>("path");
    QTest::newRow("Video Tutorial") << "actVideoTutorial" << true << "/tutorial/";
    QTest::newRow("Share") << "actShareTallyhawk" << false << "/share/";
    QTest::newRow("Donate") << "actDonate" << false << "/donate/";
}

void TestHelpWindows::outreachCommandsOpenTheirPages()
{
    QFETCH(QString, action);
    QFETCH(bool, editionHost);
    QFETCH(QString, path);
    // Set before the commands are made, so it is in place whenever they read it.
    qputenv("QUORVEL_SERVICE_HOST", "service.test:81");
    makeCommands();

    m_main->findChild<QAction*>(action)->trigger();

    const QString host = editionHost ? m_edition->host() : QStringLiteral("service.test:81");
    // Comparing the whole list also shows that one trigger opens one address and no more.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://") + host + path)});
    qunsetenv("QUORVEL_SERVICE_HOST");
}

void TestHelpWindows::linksPageIsRequestedAtStartWithoutAWebEngine()
{
    makeCommands();
    // The request is sent asynchronously and arrives only while events are processed, hence the
    // retry.
    QTRY_COMPARE(m_edition->requests().size(), 1);
    QCOMPARE(m_edition->requests().first().path(), endpoints::kRecommendedLinksPath);
    // The page is fetched by an ordinary network request; the costly web view must not exist until
    // the window is opened.
    QVERIFY(m_commands->linksWindow()->webView() == nullptr);
    QVERIFY(m_main->findChildren<QWebEngineView*>().isEmpty());
}

void TestHelpWindows::linksPageShownWhenFirstOpened()
{
    makeCommands();
    QTRY_COMPARE(m_edition->requests().size(), 1);
    QTest::qWait(100); // the fetched page reaches the window

    trigger(m_menu.recommendedLinks);
    RecommendedLinksDialog* links = m_commands->linksWindow();
    QVERIFY(links->isVisible());
    QWebEngineView* view = links->webView();
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(titleOf(view), QStringLiteral("Links"), 20000); // no script ran
    // Relative addresses resolve against the page's own address.
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(QStringLiteral("/pictures/logo.gif")) == 1, 20000);

    // A followed link goes to the user's browser, not into the view.
    view->page()->load(QUrl(QStringLiteral("http://example.com/shop")));
    // The page decides about a navigation asynchronously, so the address may reach the opener only
    // after load() has returned.
    QTRY_COMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://example.com/shop"))});
    view->page()->load(QUrl(QStringLiteral("file:///etc/passwd")));
    // Gives a wrongly accepted file address time to show up; it must reach neither the opener,
    // whose count stays 1, nor the view, whose title stays "Links".
    QTest::qWait(300);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(titleOf(view), QStringLiteral("Links"));

    // Closing hides; opening again loads nothing more.
    links->close();
    QVERIFY(!links->isVisible());
    trigger(m_menu.recommendedLinks);
    // The same pointer shows that the view was kept and not made anew.
    QCOMPARE(links->webView(), view);
    QTest::qWait(200);
    // The fetch made at start remains the only one: neither the first showing nor the second asks
    // for the page again.
    QCOMPARE(requestsFor(endpoints::kRecommendedLinksPath), 1);
}

void TestHelpWindows::linksPageThatFailsShowsTheViewsOwnFailure()
{
    // Replaces the host set by init() before the commands are made; with nobody listening on the
    // port, connections are refused.
    programWide.editionHost = QStringLiteral("127.0.0.1:") + QString::number(unusedPort());
    makeCommands();
    RecommendedLinksDialog* links = m_commands->linksWindow();
    QTest::qWait(300); // both attempts refused

    trigger(m_menu.recommendedLinks);
    QVERIFY(links->webView());
    // The load ends only while events are processed, so a spy attached after the trigger still
    // catches its end.
    QSignalSpy finished(links->webView()->page(), &QWebEnginePage::loadFinished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), false);
    // The failure is shown in the view alone: no message box appears and no address is passed to
    // the browser.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(m_opened.isEmpty());
}

void TestHelpWindows::linksPageIsNotFetchedThroughTheProxy()
{
    // The embedded pages are not given the program's proxy settings.
    TestProxy proxy;
    setCurrentProxy({true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())});
    // The proxy setting is shared by the whole process, and a failed check returns early; the
    // guard puts it back in that case too.
    const auto restore = qScopeGuard([] { setCurrentProxy({}); });
    makeCommands();
    QTRY_COMPARE(requestsFor(endpoints::kRecommendedLinksPath), 1);
    // Leaves time for a second, proxied request to appear.
    QTest::qWait(200);
    QVERIFY(proxy.relayedTargets().isEmpty());
    QCOMPARE(m_edition->requests().first().target, endpoints::kRecommendedLinksPath.toLatin1());
}

// Escape closes the window as its close box does, also while the page has
// the keyboard.
void TestHelpWindows::escapeClosesTheLinksWindow()
{
    makeCommands();
    QTRY_COMPARE(m_edition->requests().size(), 1);
    trigger(m_menu.recommendedLinks);
    RecommendedLinksDialog* links = m_commands->linksWindow();
    QVERIFY(QTest::qWaitForWindowActive(links));
    QWebEngineView* view = links->webView();
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(titleOf(view), QStringLiteral("Links"), 20000);
    view->setFocus();
    // A web view hands its focus to an inner widget, which is the one that receives keys; the view
    // itself is used only when there is no such proxy.
    QWidget* page = view->focusProxy() ? view->focusProxy() : view;
    QTRY_VERIFY(page->hasFocus());

    QTest::keyClick(page, Qt::Key_Escape);
    // The page gets the key first, so the window may still be visible when keyClick() returns.
    QTRY_VERIFY(!links->isVisible());
    QCOMPARE(requestsFor(endpoints::kRecommendedLinksPath), 1);
}

void TestHelpWindows::reportBugAnswers_data()
{
    QTest::addColumn<int>("answer"); // a key, or 0 for a click on "Yes"
    QTest::addColumn<bool>("closes");
    // Enter presses the default button, so this row also fixes "No" as the default.
    QTest::newRow("Enter at once answers No") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape answers No") << int(Qt::Key_Escape) << false;
    QTest::newRow("Yes") << 0 << true;
}

void TestHelpWindows::reportBugAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    makeCommands();
    QStringList launched;
    int quits = 0;
    BugReportCommand& command = m_commands->bugReport();
    command.setLauncher([&](const QString& program, const QStringList& arguments) {
        launched << program << arguments;
        return false; // not there: the program still ends
    });
    // Counts instead of quitting, which would end the test process as well.
    command.setQuitter([&] { ++quits; });

    QString title, instruction, content;
    // trigger() below does not return while the question is open, so the answer is queued first
    // and runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Copied while the box is open, and compared once trigger() has returned.
        title = box->windowTitle();
        instruction = box->text();
        content = box->informativeText();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        if (answer == 0)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key(answer));
    });
    trigger(m_menu.reportBug);

    QCOMPARE(title, QStringLiteral("Program close"));
    QCOMPARE(instruction, QStringLiteral("Close Quorvel Alert now?"));
    QCOMPARE(content, QStringLiteral("Quorvel Alert needs to be closed to start the debug program. "
                                     "Do you want to close the software now"));
    // "Yes" quits once even though the launcher reported false; "No" leaves both the count and the
    // launch list empty.
    QCOMPARE(quits, closes ? 1 : 0);
    // The launcher appends program and arguments to one flat list, so a single launch gives two
    // entries: the path and "-run".
    const QStringList expected{bugReporterPath(programFolder()), QStringLiteral("-run")};
    QCOMPARE(launched, closes ? expected : QStringList());
}

void TestHelpWindows::mainWindowWiresTheCommands()
{
    // Needed only around the construction, which is when the links page is requested.
    qputenv("QUORVEL_EDITION_HOST", m_edition->host().toLatin1());
    MainWindow main({}, false);
    qunsetenv("QUORVEL_EDITION_HOST");
    QVERIFY(main.startupCompleted());
    HelpCommands* commands = main.helpCommands();
    QVERIFY(commands);
    main.show();

    main.mainMenu().configureProxy->trigger();
    QVERIFY(commands->proxyDialog()->isVisible());
    main.mainMenu().aboutProgram->trigger();
    QVERIFY(commands->aboutBox()->isVisible());
    // The ampersand marks the menu's access key and is not part of the visible caption.
    QCOMPARE(main.mainMenu().aboutProgram->text().remove(QLatin1Char('&')), QStringLiteral("About Quorvel Alert"));
    // The search help is reached through a label in the main window and not a button, so it is
    // found as a QLabel and clicked with the mouse.
    auto* searchHelpLink = main.findChild<QLabel*>(QStringLiteral("lbSearchHelp"));
    QVERIFY(searchHelpLink);
    QTest::mouseClick(searchHelpLink, Qt::LeftButton);
    QVERIFY(commands->searchHelp()->isVisible());
    // The links page was asked for while the main window was made.
    QTRY_COMPARE(requestsFor(endpoints::kRecommendedLinksPath), 1);
    database::close();
}

QUORVEL_TEST_WEBENGINE_MAIN(TestHelpWindows)
#include "tst_help_windows.moc"

// The update dialog against an HTTP server inside the test: "Check now" with
// its texts and the Download button, hostile answers cut at their cap, the
// silent start-up check, the menu command, Close or a second Download while a
// download runs, no download without a key, and texts that fit their labels.
#include "EndlessServer.h"
#include "FontSizes.h"
#include "HttpTestServer.h"
#include "LabelFit.h"
#include "ModalAnswer.h"
#include "TempHome.h"
#include "TestInstaller.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "updates/UpdateRules.h"
#include "updates/UpdatesDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextEdit>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Loopback socket buffers and Qt's own hold a few MB that a server can write
// whatever the client does.
constexpr qint64 kSocketSlack = 16LL * 1024 * 1024;
} // namespace

// Runs the dialog in the test's own thread against a server that init() renews for each test.
// Tests steer it through programWide and the server's handler, press real buttons found by object
// name, and then read the labels, the status bar and the recorded requests.
class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdReady();
    void checkNow_data();
    void checkNow();
    void checkAgainstEndlessAnswers_data();
    void checkAgainstEndlessAnswers();
    void menuKeepsTheLinesOfTheDialogOnScreen();
    void silentCheckUnreachableShowsNothing();
    void silentCheckAnsweredNoThenMenu();
    void silentCheckWithoutAKeyOffersNoDownload();
    void closeAbortsTheDownload();
    void secondDownloadWhileOneRuns();
    void downloadWithoutAKeyIsRefused();
    void textsFitTheirLabels_data();
    void textsFitTheirLabels();

private:
    // A dialog whose silent check is left to the test.
    std::unique_ptr<UpdatesDialog> makeDialog(bool silentCheck = false);
    static QString status(const UpdatesDialog& dialog)
    {
        return dialog.findChild<QStatusBar*>(QStringLiteral("sbStatus"))->currentMessage();
    }
    static QPushButton* button(const UpdatesDialog& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }
    static QTextEdit* box(const UpdatesDialog& dialog)
    {
        return dialog.findChild<QTextEdit*>(QStringLiteral("reDescription"));
    }
    // Sets what the update check gets to read; other paths are left hanging.
    void answerUpdates(const QByteArray& reply);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<HttpTestServer> m_server;
};

void TestUpdateDialog::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    // File paths are appended to this string directly, so it has to end in a slash. It must be set
    // before a dialog is built, since that creates _tmp inside it.
    programWide.dataFolder = m_data->path() + QLatin1Char('/');
    m_server = std::make_unique<HttpTestServer>();
    // Some tests point this at an unused port or at another server; setting it here again undoes
    // that for the next test.
    programWide.editionHost = m_server->host();
    // The message boxes carry this as their title, which two of the tests compare.
    programWide.productTitle = QStringLiteral("Quorvel Alert");
}

void TestUpdateDialog::cleanup()
{
    // Dialogs are local to the tests and already gone here, so the server does not disappear under
    // a download that is still running.
    m_server.reset();
}

// Builds a dialog holding the public half of the development key. Unless the silent check is
// wanted, its timer is stopped before the event loop gets a chance to fire it, so the test alone
// decides when a check is made.
std::unique_ptr<UpdatesDialog> TestUpdateDialog::makeDialog(bool silentCheck)
{
    auto dialog = std::make_unique<UpdatesDialog>();
    dialog->setUpdateKey(publicKeyOf(devSecretKey()));
    if (!silentCheck)
        dialog->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return dialog;
}

void TestUpdateDialog::answerUpdates(const QByteArray& reply)
{
    // The reply is captured by value because the handler is used long after this call has
    // returned. A download started against this handler stalls on its first request, which keeps
    // it running for as long as a test wants to look at it.
    m_server->setHandler([reply](const RecordedRequest& request) {
        return request.path() == QStringLiteral("/updates.php") ? Answer::ok(reply) : Answer::stall();
    });
}

void TestUpdateDialog::createdReady()
{
    // No event loop runs between building the dialog and the checks below, so the timer must still
    // be waiting with its full second ahead.
    const auto dialog = makeDialog(true);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Check for updates"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbVersion"))->text(), kProgramVersion);
    // Building the dialog creates the download folder, so a later download finds it in place.
    QVERIFY(QFileInfo(programWide.dataFolder + QStringLiteral("_tmp")).isDir());
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    const auto* timer = dialog->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1000);
    // Only a lower bound is given for the size, as larger fonts may need more room. Equal minimum
    // and maximum sizes mean that the user cannot resize the window.
    QVERIFY(dialog->width() >= 376 && dialog->height() >= 238);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
}

void TestUpdateDialog::checkNow_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: the server is unreachable
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("download");

    // A version equal to the running one is not offered, and its notes are not shown either.
    QTest::newRow("same version")
        << (QStringLiteral("Version: ") + kProgramVersion + QStringLiteral("\r\nNotes: x")).toUtf8()
        << QStringList{"No new version found"} << "Complete" << false;
    QTest::newRow("1.5 with Fixes") << QByteArray("Version: 1.5\r\nNotes: Fixes")
                                    << QStringList{"New version found: 1.5", "Fixes"} << "Complete" << true;
    // A network's sign-in page arrives as a successful reply but carries no version line. It has
    // to be treated like an unreachable server, not as "no new version".
    QTest::newRow("captive portal page is no answer")
        << QByteArray("<html><body><b>Sign in</b>\n<img src=x onerror=alert(1)></body></html>")
        << QStringList{"Unable to access server. Please try again"} << "Error - unable to connect" << false;
    // The notes are untrusted text for a rich text box. The tag has to appear letter by letter,
    // and checkNow() also looks at the box's HTML for it.
    QTest::newRow("notes shown as text, never as markup")
        << QByteArray("Version: 1.5\r\nNotes: <img src=x onerror=alert(1)>")
        << QStringList{"New version found: 1.5", "<img src=x onerror=alert(1)>"} << "Complete" << true;
    // U+202E makes the text after it run from right to left, so "exe.txt" would be displayed as
    // "txt.exe". The expected line has U+FFFD in its place and keeps the other characters.
    QTest::newRow("direction override neutralised")
        << QStringLiteral("Version: 1.5\r\nNotes: fixes \u202Eexe.txt").toUtf8()
        << QStringList{"New version found: 1.5", QStringLiteral("fixes \uFFFDexe.txt")} << "Complete" << true;
    // The reply starts with a valid version, but its 300000 bytes exceed the 65536 that are read.
    // It is refused whole; showing the part that did arrive would be wrong.
    QTest::newRow("huge reply is cut off")
        << QByteArray("Version: 9\r\nNotes: ").append(QByteArray(300000, 'a'))
        << QStringList{"Unable to access server. Please try again"} << "Error - unable to connect" << false;
    QTest::newRow("unreachable") << QByteArray() << QStringList{"Unable to access server. Please try again"}
                                 << "Error - unable to connect" << false;
}

void TestUpdateDialog::checkNow()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    QFETCH(bool, download);
    // Nothing listens on the unused port, so the connection is refused at once instead of running
    // into a time-out.
    if (reply.isEmpty())
        programWide.editionHost = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    else
        answerUpdates(reply);
    const auto dialog = makeDialog();
    // A stale "found" must not survive a check that finds nothing.
    button(*dialog, "agbDownload")->setEnabled(true);
    dialog->showFromMenu();
    // The check completes inside the click, so the results are compared below without waiting.
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);

    QCOMPARE(dialog->descriptionLines(), lines);
    QCOMPARE(box(*dialog)->toPlainText(), lines.join(QLatin1Char('\n')));
    // The plain text alone cannot tell markup from text in every case. Shown as text, the tag is
    // escaped in the HTML as &lt;img, so a raw "<img" means that it was taken as an element.
    QVERIFY2(!box(*dialog)->toHtml().contains(QStringLiteral("<img")), "reply text became markup");
    // The fetched column named status hides the method of the same name, hence this->.
    QCOMPARE(this->status(*dialog), status);
    QCOMPARE(button(*dialog, "agbDownload")->isEnabled(), download);
    if (!reply.isEmpty()) {
        QVERIFY(!m_server->requests().isEmpty());
        // A failing check may ask more than once, so the target is checked on each request and
        // their number is left open.
        for (const RecordedRequest& request : m_server->requests()) {
            const QString target = QString::fromLatin1(request.target);
            QVERIFY2(target.startsWith(QStringLiteral("/updates.php?ABB=")), qPrintable(target));
        }
    }
}

// Covers replies with success and failure codes, because the body of a failure page has to be
// bounded as well.
void TestUpdateDialog::checkAgainstEndlessAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("announced");
    QTest::newRow("endless body") << 200 << qint64(0);
    QTest::newRow("10 GB announced") << 200 << qint64(10'000'000'000);
    QTest::newRow("endless failure page") << 503 << qint64(0);
}

void TestUpdateDialog::checkAgainstEndlessAnswers()
{
    QFETCH(int, status);
    QFETCH(qint64, announced);
    // Takes the place of the server from init() for this test. The bound below comes to 2 * (65536
    // + 16777216) = 33685504 bytes, about 32 MB, far less than an unbounded read would pull in
    // over loopback.
    EndlessServer server(status, announced);
    programWide.editionHost = server.host();
    const auto dialog = makeDialog();
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);

    QCOMPARE(this->status(*dialog), QStringLiteral("Error - unable to connect"));
    QCOMPARE(dialog->descriptionLines(), QStringList{QStringLiteral("Unable to access server. Please try again")});
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    // Two attempts, each stopped at the reply's 64 KB; what loopback buffers
    // hold beside it is a few MB, where an unheld read runs into GBs.
    QVERIFY2(server.endlessBytesSent() <= 2 * (64 * 1024 + kSocketSlack),
             qPrintable(QStringLiteral("%1 bytes sent").arg(server.endlessBytesSent())));
}

void TestUpdateDialog::menuKeepsTheLinesOfTheDialogOnScreen()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog();
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);
    // The dialog is already visible, so the menu command must leave the two lines of the last
    // check alone.
    dialog->showFromMenu();
    QCOMPARE(dialog->descriptionLines().size(), 2);

    // Closing is what empties the lines and withdraws the offer to download. The status text
    // stays, so it still tells how the last check ended.
    QTest::mouseClick(button(*dialog, "agbClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->descriptionLines().isEmpty());
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QCOMPARE(status(*dialog), QStringLiteral("Complete"));
}

void TestUpdateDialog::silentCheckUnreachableShowsNothing()
{
    programWide.editionHost = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    const auto dialog = makeDialog(true);
    // Yes is prepared so that a wrongly shown question would be answered and leave its trace in
    // `answered`, instead of blocking the test.
    ModalAnswer answer(QMessageBox::Yes);
    // The status bar is the one place where the failed silent check shows, so it serves as the
    // sign that the check is over.
    QVERIFY(QTest::qWaitFor([&] { return status(*dialog) == QStringLiteral("Error - unable to connect"); }, 15000));
    // A message box could still follow the status text; the pause gives it time to appear.
    QTest::qWait(200);
    QVERIFY(!answer.answered);
    QVERIFY(!dialog->isVisible());
    // Opened from the menu, the dialog starts empty: the failure of a check the user did not ask
    // for is not reported in its lines.
    dialog->showFromMenu();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->descriptionLines().isEmpty());
    QCOMPARE(box(*dialog)->toPlainText(), QString());
}

void TestUpdateDialog::silentCheckWithoutAKeyOffersNoDownload()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    // makeDialog() would stop the timer and set a key, and this test needs the opposite of both.
    auto dialog = std::make_unique<UpdatesDialog>();
    dialog->setUpdateKey({});
    // With Ok as the sole button there is no question to agree to, so the user cannot start a
    // download that would have to be refused.
    ModalAnswer answer(QMessageBox::Ok);
    QVERIFY(QTest::qWaitFor([&] { return answer.answered; }, 15000));
    QCOMPARE(answer.text, QStringLiteral("A new version is available"));
    QCOMPARE(answer.details,
             QStringLiteral("Version 1.5\nThis copy cannot verify updates: get the new version from the website"));
    QCOMPARE(answer.buttons, QMessageBox::Ok);
    QTest::qWait(100);
    QVERIFY(!dialog->currentDownload());
    // The one request is the check itself; a second would mean that a download had been started.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestUpdateDialog::silentCheckAnsweredNoThenMenu()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog(true);
    ModalAnswer answer(QMessageBox::No);
    QVERIFY(QTest::qWaitFor([&] { return answer.answered; }, 15000));
    QCOMPARE(answer.text, QStringLiteral("A new version is available\nDo you want to download?"));
    QCOMPARE(answer.details, QStringLiteral("Version 1.5"));
    QCOMPARE(answer.title, QStringLiteral("Quorvel Alert"));
    QCOMPARE(answer.icon, QMessageBox::Information);
    QCOMPARE(answer.buttons, QMessageBox::Yes | QMessageBox::No);
    // Leaves time for a download or a window that a wrongly handled No would bring up.
    QTest::qWait(100);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->currentDownload());
    // Only the check has reached the server.
    QCOMPARE(m_server->requests().size(), 1);

    dialog->showFromMenu();
    QVERIFY(dialog->descriptionLines().isEmpty());
    // No declines the question but does not forget the version: the download can still be started
    // from the menu's dialog, although its lines are empty.
    QVERIFY(button(*dialog, "agbDownload")->isEnabled());
}

void TestUpdateDialog::closeAbortsTheDownload()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog();
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);
    QTest::mouseClick(button(*dialog, "agbDownload"), Qt::LeftButton);
    QVERIFY(dialog->currentDownload());
    // Both buttons stay usable during a download, which is why a second press of Download has to
    // be handled at all.
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    QVERIFY(button(*dialog, "agbDownload")->isEnabled());
    // The download runs on its own thread, so its request arrives some time after the click. The
    // first request was the check and the second, stalled by the handler, keeps the download open
    // until Close.
    QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 2; }, 10000));
    QVERIFY(m_server->requests().last().path().startsWith(QStringLiteral("/download/")));

    QTest::mouseClick(button(*dialog, "agbClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Close hides the dialog at once but only asks the download to stop, so its end has to be
    // waited for.
    QVERIFY(QTest::qWaitFor([&] { return !dialog->currentDownload(); }, 5000));
    QCOMPARE(status(*dialog), QStringLiteral("Error trying to download file.."));
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    // Closing withdraws the offer, so a new check is needed before another download.
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QVERIFY(!QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + installerFileName()));
}

void TestUpdateDialog::secondDownloadWhileOneRuns()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog();
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);
    QTest::mouseClick(button(*dialog, "agbDownload"), Qt::LeftButton);
    UpdateDownload* running = dialog->currentDownload();
    QVERIFY(running);

    // The message box blocks inside the click that opens it. The answer must be prepared
    // beforehand, and it has been given by the time the click returns.
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(button(*dialog, "agbDownload"), Qt::LeftButton);
    QVERIFY(answer.answered);
    QCOMPARE(answer.text, QStringLiteral("Error occured\nUnable to delete temp file, please restart your computer."));
    QCOMPARE(answer.icon, QMessageBox::Critical);
    QCOMPARE(answer.title, QStringLiteral("Quorvel Alert"));
    QCOMPARE(status(*dialog), QStringLiteral("Error removing temp file."));
    // The refused second download must leave the first alone: the same object is still running,
    // and the temporary file it writes to still exists.
    QCOMPARE(dialog->currentDownload(), running);
    QVERIFY(QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + installerFileName()));
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    // The dialog goes away with the download still running: it must end it.
}

// A copy without the key says so as soon as a version is found, and offers
// no download it would have to refuse.
void TestUpdateDialog::downloadWithoutAKeyIsRefused()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog();
    // Replaces the key set by makeDialog(). This has to happen before the check, because the
    // check's result decides about the button and the status text.
    dialog->setUpdateKey({});
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);
    QCOMPARE(status(*dialog), QStringLiteral("This copy cannot verify updates: get the new version from the website"));
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    // A click on a disabled button has no effect; the lines below confirm that neither a download
    // nor a file came of it.
    QTest::mouseClick(button(*dialog, "agbDownload"), Qt::LeftButton);
    QVERIFY(!dialog->currentDownload());
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(!QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + installerFileName()));
}

void TestUpdateDialog::textsFitTheirLabels_data()
{
    addFontSizeRows();
}

void TestUpdateDialog::textsFitTheirLabels()
{
    QFETCH(int, pointSize);
    // The font size must be in force before the dialog is built, as the dialog's layout follows
    // it, and the object is kept until the end of the test.
    const ApplicationFontSize font(pointSize);
    const auto dialog = makeDialog();
    dialog->show();
    // Labels get their final geometry when the window is shown, so measuring earlier could give
    // false results.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The loop below would pass without checking anything if it found no labels, so one label is
    // asked for by name.
    QVERIFY(showsItsWholeText(dialog->findChild<QLabel*>(QStringLiteral("lbAdvice"))));
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        QVERIFY2(showsItsWholeText(label), qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
}

QUORVEL_TEST_GUI_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"

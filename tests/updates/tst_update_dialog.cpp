// The update dialog against an HTTP server inside the test: "Check now" with
// its texts and the Download button, the silent start-up check, the menu
// command, and Close or a second Download while a download runs.
#include "HttpTestServer.h"
#include "ModalAnswer.h"
#include "TempHome.h"
#include "base/ProgramWide.h"
#include "updates/UpdateRules.h"
#include "updates/UpdatesDialog.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdReady();
    void checkNow_data();
    void checkNow();
    void menuKeepsTheLinesOfTheDialogOnScreen();
    void silentCheckUnreachableShowsNothing();
    void silentCheckAnsweredNoThenMenu();
    void closeAbortsTheDownload();
    void secondDownloadWhileOneRuns();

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
    void answerUpdates(const QByteArray& reply);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<HttpTestServer> m_server;
};

void TestUpdateDialog::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    programWide.dataFolder = m_data->path() + QLatin1Char('/');
    m_server = std::make_unique<HttpTestServer>();
    programWide.editionHost = m_server->host();
}

void TestUpdateDialog::cleanup()
{
    m_server.reset();
}

std::unique_ptr<UpdatesDialog> TestUpdateDialog::makeDialog(bool silentCheck)
{
    auto dialog = std::make_unique<UpdatesDialog>();
    if (!silentCheck)
        dialog->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return dialog;
}

void TestUpdateDialog::answerUpdates(const QByteArray& reply)
{
    m_server->setHandler([reply](const RecordedRequest& request) {
        return request.path() == QStringLiteral("/updates.php") ? Answer::ok(reply) : Answer::stall();
    });
}

void TestUpdateDialog::createdReady()
{
    const auto dialog = makeDialog(true);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Check for updates"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lbVersion"))->text(), QStringLiteral("1.4.0"));
    QVERIFY(QFileInfo(programWide.dataFolder + QStringLiteral("_tmp")).isDir());
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    const auto* timer = dialog->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(dialog->size(), QSize(376, 238));
}

void TestUpdateDialog::checkNow_data()
{
    QTest::addColumn<QByteArray>("reply");  // empty: the server is unreachable
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("download");

    QTest::newRow("same version") << QByteArray("Version: 1.4.0\r\nNotes: x") << QStringList{"No new version found"}
                                  << "Complete" << false;
    QTest::newRow("1.5 with Fixes") << QByteArray("Version: 1.5\r\nNotes: Fixes")
                                    << QStringList{"New version found: 1.5", "Fixes"} << "Complete" << true;
    QTest::newRow("captive portal page shown as text")
        << QByteArray("<html><body><b>Sign in</b>\n<img src=x onerror=alert(1)></body></html>")
        << QStringList{"New version found: <html><body><b>Sign in</b>", "<img src=x onerror=alert(1)></body></html>"}
        << "Complete" << true;
    QTest::newRow("huge reply is cut off") << QByteArray("Version: 9\r\nNotes: ").append(QByteArray(300000, 'a'))
                                           << QStringList{"Unable to access server. Please try again"}
                                           << "Error - unable to connect" << false;
    QTest::newRow("unreachable") << QByteArray() << QStringList{"Unable to access server. Please try again"}
                                 << "Error - unable to connect" << false;
}

void TestUpdateDialog::checkNow()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    QFETCH(bool, download);
    if (reply.isEmpty())
        programWide.editionHost = QStringLiteral("127.0.0.1:%1").arg(UnusedPort());
    else
        answerUpdates(reply);
    const auto dialog = makeDialog();
    // A stale "found" must not survive a check that finds nothing.
    button(*dialog, "agbDownload")->setEnabled(true);
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);

    QCOMPARE(dialog->descriptionLines(), lines);
    QCOMPARE(box(*dialog)->toPlainText(), lines.join(QLatin1Char('\n')));
    QVERIFY2(!box(*dialog)->toHtml().contains(QStringLiteral("<img")), "reply text became markup");
    QCOMPARE(this->status(*dialog), status);
    QCOMPARE(button(*dialog, "agbDownload")->isEnabled(), download);
    if (!reply.isEmpty()) {
        QVERIFY(!m_server->requests().isEmpty());
        for (const RecordedRequest& request : m_server->requests()) {
            const QString target = QString::fromLatin1(request.target);
            QVERIFY2(target.startsWith(QStringLiteral("/updates.php?ABB=")), qPrintable(target));
        }
    }
}

void TestUpdateDialog::menuKeepsTheLinesOfTheDialogOnScreen()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog();
    dialog->showFromMenu();
    QTest::mouseClick(button(*dialog, "agbCheckNow"), Qt::LeftButton);
    dialog->showFromMenu();
    QCOMPARE(dialog->descriptionLines().size(), 2);

    QTest::mouseClick(button(*dialog, "agbClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->descriptionLines().isEmpty());
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QCOMPARE(status(*dialog), QStringLiteral("Complete"));
}

void TestUpdateDialog::silentCheckUnreachableShowsNothing()
{
    programWide.editionHost = QStringLiteral("127.0.0.1:%1").arg(UnusedPort());
    const auto dialog = makeDialog(true);
    ModalAnswer answer(QMessageBox::Yes);
    QVERIFY(QTest::qWaitFor([&] { return status(*dialog) == QStringLiteral("Error - unable to connect"); }, 15000));
    QTest::qWait(200);
    QVERIFY(!answer.answered);
    QVERIFY(!dialog->isVisible());
    dialog->showFromMenu();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->descriptionLines().isEmpty());
    QCOMPARE(box(*dialog)->toPlainText(), QString());
}

void TestUpdateDialog::silentCheckAnsweredNoThenMenu()
{
    answerUpdates("Version: 1.5\r\nNotes: Fixes");
    const auto dialog = makeDialog(true);
    ModalAnswer answer(QMessageBox::No);
    QVERIFY(QTest::qWaitFor([&] { return answer.answered; }, 15000));
    QCOMPARE(answer.text, QStringLiteral("A new version is available\nDo you want to download?"));
    QCOMPARE(answer.icon, QMessageBox::Information);
    QCOMPARE(answer.buttons, QMessageBox::Yes | QMessageBox::No);
    QTest::qWait(100);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->currentDownload());
    QCOMPARE(m_server->requests().size(), 1);

    dialog->showFromMenu();
    QVERIFY(dialog->descriptionLines().isEmpty());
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
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    QVERIFY(button(*dialog, "agbDownload")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 2; }, 10000));
    QVERIFY(m_server->requests().last().path().startsWith(QStringLiteral("/download/")));

    QTest::mouseClick(button(*dialog, "agbClose"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !dialog->currentDownload(); }, 5000));
    QCOMPARE(status(*dialog), QStringLiteral("Error trying to download file.."));
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    QVERIFY(!button(*dialog, "agbDownload")->isEnabled());
    QVERIFY(!QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + InstallerFileName()));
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

    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(button(*dialog, "agbDownload"), Qt::LeftButton);
    QVERIFY(answer.answered);
    QCOMPARE(answer.text, QStringLiteral("Error occured\nUnable to delete temp file, please restart your computer."));
    QCOMPARE(answer.icon, QMessageBox::Critical);
    QCOMPARE(status(*dialog), QStringLiteral("Error removing temp file."));
    QCOMPARE(dialog->currentDownload(), running);
    QVERIFY(QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + InstallerFileName()));
    QVERIFY(button(*dialog, "agbCheckNow")->isEnabled());
    // The dialog goes away with the download still running: it must end it.
}

QUORVEL_TEST_GUI_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"

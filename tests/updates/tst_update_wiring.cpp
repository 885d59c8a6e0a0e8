// The main window creates the update dialog at start-up and its Help menu
// command opens it.
#include "HttpTestServer.h"
#include "TempHome.h"
#include "app/MainWindow.h"
#include "base/ProgramWide.h"
#include "updates/UpdatesDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QTextEdit>
#include <QtTest>

using namespace quorvel;

// Builds a main window against a loopback address and follows its update dialog from hidden, with
// its timer running, through the silent check to being opened by the menu action.
class TestUpdateWiring : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions, so the variable is set before the window
    // exists.
    void initTestCase()
    {
        // The silent check must reach nobody's service by chance.
        qputenv("QUORVEL_EDITION_HOST", QStringLiteral("127.0.0.1:%1").arg(test::unusedPort()).toLatin1());
    }

    void createdAtStartAndOpenedFromTheMenu()
    {
        MainWindow mainWindow({}, false);
        auto* dialog = mainWindow.findChild<UpdatesDialog*>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        QVERIFY(QFileInfo(programWide.dataFolder + QStringLiteral("_tmp")).isDir());

        // qWaitFor keeps the event loop running so the timer can fire, and fails after 15 seconds
        // without a description line.
        QVERIFY(QTest::qWaitFor([&] { return !dialog->descriptionLines().isEmpty(); }, 15000));
        QVERIFY(!dialog->isVisible());
        mainWindow.mainMenu().checkForUpdates->trigger();
        QVERIFY(dialog->isVisible());
        // The box must be empty on opening, although descriptionLines() was filled during the
        // wait.
        QCOMPARE(dialog->findChild<QTextEdit*>(QStringLiteral("reDescription"))->toPlainText(), QString());
    }
};

QUORVEL_TEST_GUI_MAIN(TestUpdateWiring)
#include "tst_update_wiring.moc"

// The main window creates the update dialog at start-up and its Help menu
// command opens it.
#include "HttpTestServer.h"
#include "TempHome.h"
#include "app/frmMain.h"
#include "base/Globals.h"
#include "updates/dlgCheckUpdates.h"

#include <QAction>
#include <QFileInfo>
#include <QTextEdit>
#include <QtTest>

using namespace quorvel;

class TestUpdateWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The silent check must reach nobody's service by chance.
        qputenv("QUORVEL_EDITION_HOST", QStringLiteral("127.0.0.1:%1").arg(test::UnusedPort()).toLatin1());
    }

    void createdAtStartAndOpenedFromTheMenu()
    {
        TForm1 form({}, false);
        auto* dialog = form.findChild<TdlgUpdates*>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        QVERIFY(QFileInfo(gbSavePath + QStringLiteral("_tmp")).isDir());

        QVERIFY(QTest::qWaitFor([&] { return !dialog->descriptionLines().isEmpty(); }, 15000));
        QVERIFY(!dialog->isVisible());
        form.mainMenu().checkForUpdates->trigger();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QTextEdit*>(QStringLiteral("reDescription"))->toPlainText(), QString());
    }
};

QUORVEL_TEST_GUI_MAIN(TestUpdateWiring)
#include "tst_update_wiring.moc"

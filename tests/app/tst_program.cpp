// Runs the whole program once and quits it through its menu, as a user would:
// the message loop must end and the program return 0.
#include "TempHome.h"
#include "app/Program.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

bool g_quitTriggered = false;

void quitOnceRunning()
{
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("TForm1"))
                continue;
            if (!window->isVisible())
                return;
            if (auto* quit = window->findChild<QAction*>(QStringLiteral("actQuit"))) {
                g_quitTriggered = true;
                quit->trigger();
            }
        }
    });
    // Never hang the test run when the quit does not end the loop.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitOnceRunning)

int main(int argc, char** argv)
{
    quorvel::test::TempHome home;
    // A host of the test's choosing: the program starts no service for it.
    qputenv("QUORVEL_SERVICE_HOST", "127.0.0.1:9");
    const int exitCode = quorvel::runProgram(argc, argv);
    const bool databaseWritten = QFile::exists(home.dataFolder() + QStringLiteral("DB.mdb"));
    std::printf("quit triggered: %d, exit code: %d, database written: %d\n", g_quitTriggered, exitCode,
                databaseWritten);
    return g_quitTriggered && exitCode == 0 && databaseWritten ? 0 : 1;
}

#include "app/Program.h"

#include "app/AppIcon.h"
#include "base/LogSinks.h"
#include "base/Logging.h"
#include "app/MainWindow.h"
#include "base/ProgramWide.h"
#include "results/WebEngineSetup.h"
#include "storage/Sql.h"
#include "ui/FocusFrameStyle.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace quorvel {

int RunProgram(int argc, char** argv)
{
    // Silent until the command line asks for a log.
    SetLoggingEnabled(false);
    // The results page is a web view; its engine is set up before the
    // application object exists.
    PrepareWebEngine();
    QApplication app(argc, argv);
    InstallProgramStyle();
    programWide.applicationTitle = QStringLiteral("Tallyhawk");
    QApplication::setWindowIcon(AppIcon());
    // Lets the desktop match the windows to the installed desktop entry (its
    // name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-alert"));
    // The main window decides when the program ends: closing a secondary
    // window while the main one sits in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    int exitCode = 0;
    {
        MainWindow mainWindow(QCoreApplication::arguments().mid(1), QSystemTrayIcon::isSystemTrayAvailable());
        QObject::connect(&mainWindow, &MainWindow::programEnding, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        mainWindow.ShowAtStart();
        exitCode = QApplication::exec();
        // Before the window lets go of the data folder's lock.
        Database::Close();
    }
    StopLog();
    return exitCode;
}

} // namespace quorvel

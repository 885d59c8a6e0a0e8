#include "app/Program.h"

#include "app/AppIcon.h"
#include "app/InfoRequest.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "base/LogSinks.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "net/BundledService.h"
#include "net/Endpoints.h"
#include "platform/FileSizeLimit.h"
#include "platform/Folders.h"
#include "results/WebEngineSetup.h"
#include "storage/Database.h"
#include "ui/FocusFrameStyle.h"

#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <cstdio>

namespace quorvel {

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Runs the message loop with the window shown and wired to the rest of the
// program; its exit code.
int runMainWindow(QApplication& app, MainWindow& mainWindow, SingleInstance& instance, const QString& dataFolder)
{
    QObject::connect(&mainWindow, &MainWindow::programEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::frontRequested, &mainWindow, &MainWindow::showMainWindow);
    // The service this program ships with answers the built-in host; it
    // is started when nothing answers there and stops with the program.
    BundledService service(endpoints::serviceHost(), BundledService::programBesideThisOne(),
                           QDir(dataFolder).filePath(QStringLiteral("service.log")));
    if (isBundledServiceHost(endpoints::serviceHost(), endpoints::builtInServiceHost()))
        service.startIfNothingAnswers();
    mainWindow.showAtStart();
    const int exitCode = QApplication::exec();
    // Before the window lets go of the data folder's lock.
    database::close();
    return exitCode;
}

} // namespace

int runProgram(int argc, char** argv)
{
    // Asked only for the usage or the version: answered before anything
    // else, without a display, a data folder or the network.
    if (const InfoRequest info = infoRequestFor(argumentsOf(argc, argv)); info != InfoRequest::None) {
        std::fputs(infoText(info).toLocal8Bit().constData(), stdout);
        return 0;
    }
    // A file-size limit stops a write with an error the program tells,
    // never the whole program.
    failWritesPastTheFileSizeLimit();
    // Silent until the command line asks for a log.
    setLoggingEnabled(false);
    // The results page is a web view; its engine is set up before the
    // application object exists.
    prepareWebEngine();
    QApplication app(argc, argv);
    installProgramStyle();
    programWide.applicationTitle = QStringLiteral("Tallyhawk");
    QApplication::setWindowIcon(appIcon());
    // Lets the desktop match the windows to the installed desktop entry (its
    // name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-alert"));
    // The main window decides when the program ends: closing a secondary
    // window while the main one sits in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString dataFolder = defaultDataFolder();
    createDataFolder(dataFolder);
    // A copy already runs on this data folder: it comes to the front (a start
    // meant for the tray asks nothing of it) and this start ends here.
    SingleInstance instance(dataFolder);
    if (instance.claim(!startOptionsFor(arguments).startMinimized) == SingleInstance::Role::Later)
        return 0;

    int exitCode = 1;
    {
        MainWindow mainWindow(arguments, QSystemTrayIcon::isSystemTrayAvailable());
        // Without its database the start-up's message has told why, and the
        // program ends: a window whose every command fails helps nobody.
        if (mainWindow.startupCompleted())
            exitCode = runMainWindow(app, mainWindow, instance, dataFolder);
    }
    stopLog();
    return exitCode;
}

} // namespace quorvel

#include "results/WebEngineSetup.h"

#include "platform/Privileges.h"
#include "results/ResultsSchemeHandler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>

namespace quorvel {

namespace {

const char kEngineSwitchesVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";
bool s_prepared = false;

// Ours go after any a user or a test gave.
void addEngineSwitch(const QByteArray& engineSwitch)
{
    QByteArray switches = qgetenv(kEngineSwitchesVariable);
    if (switches.split(' ').contains(engineSwitch))
        return;
    if (!switches.isEmpty())
        switches += ' ';
    qputenv(kEngineSwitchesVariable, switches + engineSwitch);
}

} // namespace

void prepareWebEngine()
{
    s_prepared = true;
    ResultsSchemeHandler::registerScheme();
    // The view draws through the software scene graph, which makes the
    // engine composite in software too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Without GL on the X connection the engine's start-up GL context is not
    // made and the GL driver never loaded; a user's own choice stands. The
    // connection reads the setting once, while the application object is
    // made; once its event loop runs the setting goes again, so that
    // programs started from this one (a browser opening a link) keep their GL.
    if (qEnvironmentVariableIsEmpty(kGlIntegrationVariable)) {
        qputenv(kGlIntegrationVariable, "none");
        qAddPreRoutine([] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { qunsetenv(kGlIntegrationVariable); }, Qt::QueuedConnection);
        });
    }
    // Helpers that run without a sandbox anyway start directly instead of
    // from a zygote process kept waiting for them all the time.
    addEngineSwitch("--no-unsandboxed-zygote");
    // The engine refuses to start its sandbox for root; the pages run no
    // script and reach nothing local, so go without it there.
    if (runningAsSuperUser())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without a sandbox the zygote only makes renderers start sooner, and it
    // stays for the whole run: some 20 MB while the window sits in the tray
    // with no page at all. Renderers then start on their own.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        addEngineSwitch("--no-zygote");
}

bool webEnginePrepared()
{
    return s_prepared;
}

} // namespace quorvel

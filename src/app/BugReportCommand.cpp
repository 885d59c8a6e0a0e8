/*
 * Asks the user to confirm, starts the bug-report program and ends this one. The start and the
 * quit go through two stored functions that the constructor sets to the real ones, so replacements
 * must be set before reportBug is called. The answer to the question is the return value; a failed
 * start shows up only in the log.
 */
#include "app/BugReportCommand.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "platform/DetachedProcess.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace quorvel {

QString bugReporterPath(const QString& programFolder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("quorvel-bugreport.exe");
#else
    const QString name = QStringLiteral("quorvel-bugreport");
#endif
    // Only joins folder and name; whether the file exists shows when it is started.
    return QDir(programFolder).filePath(name);
}

BugReportCommand::BugReportCommand()
    : m_launcher(
        [](const QString& program, const QStringList& arguments) { return startDetachedProcess(program, arguments); })
    , m_quitter([] { QCoreApplication::exit(0); })
{
}

bool BugReportCommand::reportBug(QWidget* parent) const
{
    QUORVEL_LOG_SCOPE(lcApp);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Program close"),
                    QStringLiteral("Close ") + programWide.productTitle + QStringLiteral(" now?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("dlgProgramClose"));
    box.setInformativeText(programWide.productTitle
                           + QStringLiteral(" needs to be closed to start the debug program. "
                                            "Do you want to close the software now"));
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as "No", like the default button.
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;

    const QString program = bugReporterPath(programFolder());
    if (!m_launcher(program, {QStringLiteral("-run")}))
        logError(lcApp, QStringLiteral("Cannot start ") + program);
    // exit() returns to its caller and the loop ends once control is back in it, so the return
    // below is still reached.
    m_quitter();
    return true;
}

} // namespace quorvel

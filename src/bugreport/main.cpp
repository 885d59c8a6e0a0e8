// The bug-report program. The main program starts it with "-run" just before
// it ends; it gathers what support needs to know and shows it to the user.
// "--print" writes the same report to standard output instead, with no
// control character a terminal would act on.
#include "bugreport/BugReport.h"
#include "bugreport/BugReportWindow.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Quorvel Alert");
    QApplication::setApplicationDisplayName(title + QStringLiteral(" bug report"));
    const QString report = quorvel::composeBugReport(quorvel::gatherBugReport(title, quorvel::defaultDataFolder()));
    if (QCoreApplication::arguments().contains(QStringLiteral("--print"))) {
        QTextStream(stdout) << quorvel::forTerminal(report);
        return 0;
    }
    quorvel::BugReportWindow window(report);
    window.show();
    return QApplication::exec();
}

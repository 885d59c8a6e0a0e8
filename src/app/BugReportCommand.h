#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace quorvel {

// The bug-report program beside the program file.
QString bugReporterPath(const QString& programFolder);

// "Report a bug": asks whether to close the program now (warning, "Yes" and
// "No", "No" the default, so Enter keeps the program running). On "Yes" it
// starts the bug-report program with "-run" and ends the message loop at
// once, also when the bug-report program could not be started.
class BugReportCommand
{
public:
    // Starts a program detached with only the standard descriptors open;
    // startDetachedProcess unless a test swaps it.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    // Ends the message loop; QCoreApplication::exit unless a test swaps it.
    using Quitter = std::function<void()>;

    BugReportCommand();

    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setQuitter(Quitter quitter) { m_quitter = std::move(quitter); }

    // Returns whether the user answered "Yes".
    bool reportBug(QWidget* parent) const;

private:
    Launcher m_launcher;
    Quitter m_quitter;
};

} // namespace quorvel

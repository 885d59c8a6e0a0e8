#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// Another copy of the program's start-up, run as a separate process (the
// helper program built beside the tests), talked to line by line.
class ChildCopy
{
public:
    static constexpr int kCrashExitCode = 86;

    // Starts the helper with `arguments`; `crashAt` names the step after
    // which it dies (empty: none).
    explicit ChildCopy(const QStringList& arguments, const QString& crashAt = {});
    ~ChildCopy();
    ChildCopy(const ChildCopy&) = delete;
    ChildCopy& operator=(const ChildCopy&) = delete;

    // The next line it writes; empty when none comes in time.
    QString readLine();
    // Sends one command and returns the answer line.
    QString ask(const QString& command);
    // Sends a command that ends it and waits; false when it did not end.
    bool finish(const QString& command = {});
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
};

} // namespace quorvel::test

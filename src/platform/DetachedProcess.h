#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Starts a program detached from this one, in its own session, with only
// standard input, output and error open: no other descriptor of this
// process (a web engine's sockets and shared memory, open files) reaches it.
// workingDirectory empty: this process's. True when the program was
// started; *pid then holds its process id.
bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory = {},
                          qint64* pid = nullptr);

} // namespace quorvel

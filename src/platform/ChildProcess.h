#pragma once

#include <QtGlobal>

class QProcess;

namespace quorvel {

// Arranges, before it starts, that the process ends when this program ends,
// however it ends (a crash or a kill included), where the system offers that;
// elsewhere the owner's orderly stop is all there is. Call from the thread
// that lives as long as the program (the main thread).
void endWithThisProgram(QProcess& process);

// Arranges, before it starts, that the process leads a process group of its
// own, so that endProcessGroup() reaches what it starts too. Where the
// system has no process groups, nothing.
void startInOwnProcessGroup(QProcess& process);
// Ends at once (SIGKILL) every process still in the group that `leader`
// (its process id) led, the leader too, also after the leader has ended.
// Where the system has no process groups, nothing: end the QProcess itself.
void endProcessGroup(qint64 leader);

} // namespace quorvel

#pragma once

class QProcess;

namespace quorvel {

// Arranges, before it starts, that the process ends when this program ends,
// however it ends (a crash or a kill included), where the system offers that;
// elsewhere the owner's orderly stop is all there is. Call from the thread
// that lives as long as the program (the main thread).
void endWithThisProgram(QProcess& process);

} // namespace quorvel

#pragma once

namespace quorvel {

// The program: sets the application title, creates the main window (whose
// creation runs the start-up sequence), shows it and runs the message loop
// until the main window closes. Returns the exit code.
int runProgram(int argc, char** argv);

} // namespace quorvel

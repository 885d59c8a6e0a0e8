#pragma once

// What every fuzz target shares: the Qt application object that the code
// under test expects, made once before the first input.

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace quorvel::fuzz {

// Makes the application object once; the fuzzer's own arguments pass through.
inline void ensureApplication(int* argc, char*** argv)
{
    if (!QCoreApplication::instance())
        new QCoreApplication(*argc, *argv); // lives for the whole run
}

// Stops the run with a report the fuzzer keeps as a crash input.
[[noreturn]] inline void fail(const char* why)
{
    qFatal("fuzz check failed: %s", why);
}

} // namespace quorvel::fuzz

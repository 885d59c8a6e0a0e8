#pragma once

#include <chrono>

namespace quorvel {

// Turns at the write lock. SQLite's lock is not fair: a write that finds it
// taken polls for it, and a thread that writes one transaction after another
// can take it again before the poll comes. So every sqlExec, and every
// SqlTransaction while it begins, counts as a writer waiting in the program;
// a long run of write transactions (the category import) calls this between
// two of them, and goes on once no writer waits or after `limit`.
void yieldToWaitingWriters(std::chrono::milliseconds limit);
// How many writers of the program wait now, as the above counts them.
int waitingWriterCount();

// Counts the calling thread as a writer waiting for the write lock, or
// holding it for one statement, while it lives.
class WaitingWriter
{
public:
    WaitingWriter();
    ~WaitingWriter();
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;
};

} // namespace quorvel

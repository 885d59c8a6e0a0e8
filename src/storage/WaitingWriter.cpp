/*
 * Keeps one count of waiting writers for the whole program, guarded by a mutex;
 * yieldToWaitingWriters sleeps on it until it reaches zero or time runs out.
 */
#include "storage/WaitingWriter.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

namespace quorvel {

namespace {

struct WaitingWriters
{
    QMutex mutex;
    QWaitCondition none;
    int count = 0;
};

WaitingWriters& writers()
{
    static WaitingWriters w;
    return w;
}

} // namespace

WaitingWriter::WaitingWriter()
{
    const QMutexLocker lock(&writers().mutex);
    ++writers().count;
}

WaitingWriter::~WaitingWriter()
{
    {
        const QMutexLocker lock(&writers().mutex);
        --writers().count;
    }
    writers().none.wakeAll();
}

void yieldToWaitingWriters(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    const QMutexLocker lock(&writers().mutex);
    // A wake follows each writer that leaves, even if others remain, so the count is tested again.
    // wait() releases the mutex meanwhile.
    while (writers().count != 0 && !deadline.hasExpired())
        writers().none.wait(&writers().mutex, deadline);
}

int waitingWriterCount()
{
    const QMutexLocker lock(&writers().mutex);
    return writers().count;
}

} // namespace quorvel

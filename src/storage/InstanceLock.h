#pragma once

#include <QString>
#include <chrono>
#include <memory>

class QLockFile;

namespace quorvel {

// Keeps running copies of the program that share a data folder from replacing
// the database under each other.
//
// Two lock files in the data folder:
// - the instance lock, held by the first copy for its whole life. A copy that
//   cannot take it knows another copy is running and must not compact;
// - the start-up lock, held by every copy from its creation until
//   endStartUp(). It makes one copy's compaction and another copy's opening of
//   the database happen one after the other, never interleaved.
// Locks of a copy that crashed are recognised by their process id and taken
// over.
//
// The start-up creates one InstanceLock before provisioning (it is the
// program's compaction service), provisions, opens the connection, then calls
// endStartUp(), and keeps the object until the program ends.
class InstanceLock
{
public:
    static constexpr std::chrono::milliseconds kStartUpWait{15000};

    // Waits up to `startUpWait` for another copy's start-up to end, then tries
    // the instance lock once. Never fails: what it could not take, it reports.
    explicit InstanceLock(const QString& dataFolder, std::chrono::milliseconds startUpWait = kStartUpWait);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // No other running copy uses this data folder.
    bool isHeld() const;
    // No other copy is in its start-up; true until endStartUp().
    bool startUpExclusive() const;
    // Lets other copies start. Call once the database connection is open, or
    // once the start-up has given up opening it.
    void endStartUp();

private:
    std::unique_ptr<QLockFile> m_startUp;
    std::unique_ptr<QLockFile> m_instance;
};

} // namespace quorvel

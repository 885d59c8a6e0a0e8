/*
 * Takes the two lock files through one helper and keeps each as a pointer, where null means not
 * taken; the queries only test these pointers.
 */
#include "storage/InstanceLock.h"

#include "base/Logging.h"

#include <QDir>
#include <QLockFile>

namespace quorvel {

namespace {

const QString kInstanceLockName = QStringLiteral("instance.lock");
const QString kStartUpLockName = QStringLiteral("startup.lock");

std::unique_ptr<QLockFile> takeLock(const QString& path, std::chrono::milliseconds wait)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Held for as long as the holder runs: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(wait))
        return lock;
    logMessage(lcStorage, QStringLiteral("Lock not taken: ") + path);
    return nullptr;
}

} // namespace

InstanceLock::InstanceLock(const QString& dataFolder, std::chrono::milliseconds startUpWait)
{
    const QDir folder(dataFolder);
    m_startUp = takeLock(folder.filePath(kStartUpLockName), startUpWait);
    // Tried even without the start-up lock, so either can be held alone.
    m_instance = takeLock(folder.filePath(kInstanceLockName), std::chrono::milliseconds::zero());
}

// Defaulted here because unique_ptr needs the complete QLockFile, which the header only declares.
InstanceLock::~InstanceLock() = default;

bool InstanceLock::isHeld() const
{
    return m_instance != nullptr;
}

bool InstanceLock::startUpExclusive() const
{
    return m_startUp != nullptr;
}

void InstanceLock::endStartUp()
{
    // Destroying the QLockFile releases it; a second call finds null and does nothing.
    m_startUp.reset();
}

} // namespace quorvel

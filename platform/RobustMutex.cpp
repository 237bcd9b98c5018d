/*
 * Places a pthread mutex and a ready word in a SharedMemory object, so that processes opening the
 * same name lock the same bytes. The process that made the object sets up the mutex and then marks
 * it ready; the others wait for that mark before they use it. m_shared is set only after one of
 * these paths succeeds, and Lock and Unlock refuse while it is null.
 */
#include "platform/RobustMutex.h"

#include "platform/SharedSync.h"

#include <pthread.h>

namespace platform {

namespace {

constexpr std::string_view kMutexKind = "mutex";

} // namespace

struct RobustMutex::Shared
{
    std::uint32_t ready;
    pthread_mutex_t mutex;
};

RobustMutex::~RobustMutex()
{
    Close();
}

bool RobustMutex::CreateOrOpen(std::string_view name)
{
    Close();
    // Two rounds: an object whose creator died before it was set up is removed and made anew.
    for (int round = 0; round < 2; ++round) {
        if (!m_memory.CreateOrOpen(name, sizeof(Shared), kMutexKind))
            return false;
        auto* shared = static_cast<Shared*>(m_memory.Data());
        if (!m_memory.AlreadyExisted()) {
            if (!SharedSync::InitMutex(&shared->mutex)) {
                m_memory.Close();
                Remove(name);
                return false;
            }
            // Comes after InitMutex has succeeded, since a process in WaitReady goes on to use the
            // mutex once it sees the mark.
            SharedSync::MarkReady(&shared->ready);
        } else if (!SharedSync::WaitReady(&shared->ready)) {
            // Deleting the name lets the second round create a fresh, zeroed object; a second wait
            // that fails ends the loop with false.
            m_memory.Close();
            Remove(name);
            continue;
        }
        m_shared = shared;
        return true;
    }
    return false;
}

void RobustMutex::Close()
{
    // The unlock has to come before m_memory.Close(), which unmaps the bytes the mutex lives in.
    if (m_shared)
        pthread_mutex_unlock(&m_shared->mutex);   // EPERM unless this thread holds it
    m_shared = nullptr;
    m_memory.Close();
}

RobustMutex::LockResult RobustMutex::Lock(int timeoutMs)
{
    if (!m_shared)
        return LockResult::Failed;
    switch (SharedSync::Lock(&m_shared->mutex, timeoutMs)) {
    case SharedSync::Locked::Yes:
        return LockResult::Acquired;
    case SharedSync::Locked::Recovered:
        return LockResult::Recovered;
    case SharedSync::Locked::TimedOut:
        return LockResult::TimedOut;
    case SharedSync::Locked::Failed:
        break;
    }
    return LockResult::Failed;
}

bool RobustMutex::Unlock()
{
    return m_shared && pthread_mutex_unlock(&m_shared->mutex) == 0;
}

bool RobustMutex::Remove(std::string_view name)
{
    return SharedMemory::Remove(name, kMutexKind);
}

} // namespace platform

#pragma once
// A named mutex of this user that several processes share (the stand-in of a named Windows
// mutex): a process-shared, robust pthread mutex in its own shared-memory object (mode 0600,
// named by NamedObjectName). When a holder dies (process or thread) the mutex is not lost: the
// next Lock gets it and reports Recovered after making it consistent again. Plain POSIX, no Qt.
//
// The mutex belongs to the thread that locked it; it is not recursive (callers that re-enter keep
// their own holder record, as Windows' recursion is not wanted across processes here).

#include "platform/SharedMemory.h"

#include <string_view>

namespace platform {

class RobustMutex
{
public:
    enum class LockResult {
        Acquired,   // held by the calling thread
        Recovered,  // held by the calling thread; the previous holder died while holding it
        TimedOut,   // not held
        Failed      // not held: not open, already held by this thread, or a system error
    };

    RobustMutex() = default;
    ~RobustMutex();
    RobustMutex(const RobustMutex&) = delete;
    RobustMutex& operator=(const RobustMutex&) = delete;

    // Creates the mutex (not held) or opens the existing one. False when it cannot be made or
    // opened safely (another owner, access for others, a creator that never finished).
    bool CreateOrOpen(std::string_view name);
    // Closes this process's handle; a lock this thread holds is released first.
    void Close();
    bool IsOpen() const { return m_shared != nullptr; }

    // timeoutMs: -1 waits without limit, 0 only tries.
    LockResult Lock(int timeoutMs);
    // False when the calling thread does not hold it.
    bool Unlock();

    static bool Remove(std::string_view name);

private:
    struct Shared;
    SharedMemory m_memory;
    Shared* m_shared = nullptr;
};

} // namespace platform

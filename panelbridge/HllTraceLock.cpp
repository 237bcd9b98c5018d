/*
 * Serializes the trace blocks with one named robust mutex, opened on first use and kept until
 * CloseTraceLock. The id of the holding thread is remembered, so that a repeated acquire returns
 * at once and a release by any other thread does nothing.
 */
#include "panelbridge/HllTraceLock.h"

#include "panelbridge/HllThreadParameters.h"

#include "platform/RobustMutex.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace panelbridge {

namespace {

constexpr const char* kTraceLockName = "Termora WinHLLAPI Trace File Lock";
constexpr int kLockWaitMs = 30000;

std::mutex g_traceHandleGuard;
platform::RobustMutex* g_traceLock = nullptr;
std::atomic<std::uint32_t> g_traceHolder{0};

platform::RobustMutex* TraceLock()
{
    // Keeps two threads that trace for the first time from each creating a lock object.
    std::lock_guard guard(g_traceHandleGuard);
    if (!g_traceLock) {
        auto* lock = new platform::RobustMutex;
        if (!lock->CreateOrOpen(kTraceLockName)) {
            delete lock;
            return nullptr;
        }
        g_traceLock = lock;
    }
    return g_traceLock;
}

} // namespace

bool AcquireTraceLock()
{
    platform::RobustMutex* lock = TraceLock();
    if (!lock)
        return false;
    const std::uint32_t self = CurrentThreadId();
    // Acquires are not counted: after a nested one, the first release already frees the lock.
    if (g_traceHolder == self)
        return true;
    const platform::RobustMutex::LockResult result = lock->Lock(kLockWaitMs);
    if (result == platform::RobustMutex::LockResult::Recovered) {
        // A tracer died inside a block: skip this block and free the lock for the next one.
        lock->Unlock();
        return false;
    }
    if (result != platform::RobustMutex::LockResult::Acquired)
        return false;
    g_traceHolder = self;
    return true;
}

void ReleaseTraceLock()
{
    if (g_traceHolder != CurrentThreadId())
        return;
    // Cleared before the unlock; afterwards the zero could overwrite the id of the next holder.
    g_traceHolder = 0;
    g_traceLock->Unlock();
}

void CloseTraceLock()
{
    std::lock_guard guard(g_traceHandleGuard);
    if (!g_traceLock)
        return;
    if (g_traceHolder != 0 && g_traceHolder == CurrentThreadId())
        g_traceLock->Unlock();
    g_traceHolder = 0;
    delete g_traceLock;
    g_traceLock = nullptr;
}

} // namespace panelbridge

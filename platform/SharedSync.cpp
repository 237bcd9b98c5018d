/*
 * Sets up and operates pthread mutexes and conditions that several processes share. A creator
 * initialises the objects and then calls MarkReady; an opener calls WaitReady before it touches
 * them. Lock and Wait reduce the pthread results to a few outcomes and make a mutex consistent
 * again when its holder died. Deadlines are absolute times on the monotonic clock, so setting the
 * wall clock does not move them.
 */
#include "platform/SharedSync.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// How long an opener waits for a creator to finish setting an object up.
constexpr int kReadyWaitMs = 2000;

} // namespace

bool SharedSync::InitMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    // The chain stops at the first failure, so the mutex is initialised only once every attribute
    // is set. With the error-checking type, a blocking lock by the thread that already holds it
    // returns EDEADLK, which Lock reports as Failed, instead of hanging.
    const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0
        && pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0
        && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK) == 0
        && pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

bool SharedSync::InitCondition(pthread_cond_t* condition)
{
    pthread_condattr_t attributes;
    if (pthread_condattr_init(&attributes) != 0)
        return false;
    // Conditions use CLOCK_REALTIME by default, against which a time from Deadline would mean
    // nothing.
    const bool ok = pthread_condattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0
        && pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0
        && pthread_cond_init(condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    return ok;
}

SharedSync::Locked SharedSync::Lock(pthread_mutex_t* mutex, int timeoutMs)
{
    int result;
    if (timeoutMs < 0) {
        result = pthread_mutex_lock(mutex);
    } else if (timeoutMs == 0) {
        result = pthread_mutex_trylock(mutex);
    } else {
        const timespec deadline = Deadline(timeoutMs);
        result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    }
    switch (result) {
    case 0:
        return Locked::Yes;
    case EOWNERDEAD:
        // The holder died holding it: the state it guarded is the caller's to judge; the mutex
        // itself goes on working.
        return pthread_mutex_consistent(mutex) == 0 ? Locked::Recovered : Locked::Failed;
    case EBUSY:
    case ETIMEDOUT:
        return Locked::TimedOut;
    default:
        return Locked::Failed;
    }
}

bool SharedSync::Wait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    const int result = deadline ? pthread_cond_timedwait(condition, mutex, deadline)
                                : pthread_cond_wait(condition, mutex);
    // The mutex is taken again before the wait returns, and its last holder may have died. True
    // can also follow a spurious wakeup, so the caller must recheck what it waits for.
    if (result == EOWNERDEAD)
        return pthread_mutex_consistent(mutex) == 0;
    return result == 0;
}

void SharedSync::MarkReady(std::uint32_t* word)
{
    // Pairs with the acquire loads in WaitReady: whoever reads kReady also sees the set-up written
    // before it.
    __atomic_store_n(word, kReady, __ATOMIC_RELEASE);
}

bool SharedSync::WaitReady(const std::uint32_t* word)
{
    for (int waited = 0; waited < kReadyWaitMs; ++waited) {
        if (__atomic_load_n(word, __ATOMIC_ACQUIRE) == kReady)
            return true;
        ::usleep(1000);
    }
    // Catches a word published during the last sleep.
    return __atomic_load_n(word, __ATOMIC_ACQUIRE) == kReady;
}

timespec SharedSync::Deadline(int timeoutMs)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    now.tv_sec += timeoutMs / 1000;
    now.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // One carry is enough, as both parts are below a second: 1500 ms after 10.7 s gives 11 s and
    // 1,200,000,000 ns, so 12.2 s. The pthread calls refuse a larger tv_nsec with EINVAL.
    if (now.tv_nsec >= 1000000000L) {
        now.tv_sec += 1;
        now.tv_nsec -= 1000000000L;
    }
    return now;
}

} // namespace platform

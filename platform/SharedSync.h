#pragma once
// The pieces RobustMutex and NamedEvent build on: robust process-shared pthread objects placed in
// shared memory, a ready word that tells openers the creator has finished setting them up, and
// deadlines on the monotonic clock. Plain POSIX, no Qt.

#include <cstdint>
#include <ctime>
#include <pthread.h>

namespace platform {

class SharedSync
{
public:
    // The value of a ready word once the object behind it is set up.
    static constexpr std::uint32_t kReady = 0x52454459;

    enum class Locked { Yes, Recovered, TimedOut, Failed };

    // An error-checking, robust, process-shared mutex.
    static bool InitMutex(pthread_mutex_t* mutex);
    // A process-shared condition that times out on the monotonic clock.
    static bool InitCondition(pthread_cond_t* condition);
    // timeoutMs -1: no limit; 0: only try. A mutex whose holder died is made consistent and
    // reported as Recovered (it is held then).
    static Locked Lock(pthread_mutex_t* mutex, int timeoutMs);
    // Waits on the condition; a mutex whose holder died is made consistent. False on time-out or
    // error (the mutex is held again in every case but a failure to take it).
    static bool Wait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline);

    // Publishes the ready word after the set-up (release order).
    static void MarkReady(std::uint32_t* word);
    // Waits a short while for the creator to publish the ready word; false when it never does.
    static bool WaitReady(const std::uint32_t* word);

    // Now plus the time-out, on the monotonic clock.
    static timespec Deadline(int timeoutMs);
};

} // namespace platform

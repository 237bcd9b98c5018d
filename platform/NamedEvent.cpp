#include "platform/NamedEvent.h"

#include "platform/SharedSync.h"

#include <cstdint>
#include <pthread.h>

namespace platform {

namespace {

constexpr std::string_view kEventKind = "event";

// How long a call waits for the event's own mutex. Any process of the user can hold it: one that
// stopped while holding it must not stop the caller (the emulator's GUI thread among them).
constexpr int kLockPatienceMs = 250;

// Holds the event's own mutex while it lives, when it could be taken in time.
class EventLock
{
public:
    explicit EventLock(pthread_mutex_t* mutex, int timeoutMs = kLockPatienceMs)
        : m_mutex(mutex), m_held(IsHeld(SharedSync::Lock(mutex, timeoutMs)))
    {
    }
    ~EventLock()
    {
        if (m_held)
            pthread_mutex_unlock(m_mutex);
    }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;
    bool held() const { return m_held; }

private:
    static bool IsHeld(SharedSync::Locked locked)
    {
        return locked == SharedSync::Locked::Yes || locked == SharedSync::Locked::Recovered;
    }
    pthread_mutex_t* m_mutex;
    bool m_held;
};

} // namespace

struct NamedEvent::Shared
{
    std::uint32_t ready;
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    std::uint32_t manualReset;
    std::uint32_t signalled;
    std::uint64_t pulses;
    std::uint32_t waiters;
    // Open handles in all processes; the last Close removes the name and sets `removed`.
    std::uint32_t handles;
    std::uint32_t removed;
};

NamedEvent::~NamedEvent()
{
    Close();
}

bool NamedEvent::Create(std::string_view name, bool manualReset, bool initiallySignalled)
{
    return attach(name, true, manualReset, initiallySignalled);
}

bool NamedEvent::Open(std::string_view name)
{
    return attach(name, false, false, false);
}

bool NamedEvent::attach(std::string_view name, bool create, bool manualReset,
                        bool initiallySignalled)
{
    Close();
    // A few rounds: the object found may be one whose last handle is just being closed (it is
    // removed then, and Create makes a new one), or one whose creator died before setting it up.
    for (int round = 0; round < 3; ++round) {
        const bool opened = create ? m_memory.CreateOrOpen(name, sizeof(Shared), kEventKind)
                                   : m_memory.Open(name, sizeof(Shared), kEventKind);
        if (!opened)
            return false;
        auto* shared = static_cast<Shared*>(m_memory.Data());
        if (!m_memory.AlreadyExisted()) {
            if (!SharedSync::InitMutex(&shared->mutex)
                || !SharedSync::InitCondition(&shared->condition)) {
                m_memory.Close();
                SharedMemory::Remove(name, kEventKind);
                return false;
            }
            shared->manualReset = manualReset ? 1 : 0;
            shared->signalled = initiallySignalled ? 1 : 0;
            shared->handles = 1;
            SharedSync::MarkReady(&shared->ready);
            m_name = std::string(name);
            m_shared = shared;
            return true;
        }
        if (!SharedSync::WaitReady(&shared->ready)) {
            m_memory.Close();
            if (!create)
                return false;
            SharedMemory::Remove(name, kEventKind);
            continue;
        }
        {
            EventLock lock(&shared->mutex);
            if (lock.held() && !shared->removed) {
                ++shared->handles;
                m_name = std::string(name);
                m_shared = shared;
                return true;
            }
        }
        m_memory.Close();
        if (!create)
            return false;
    }
    return false;
}

void NamedEvent::Close()
{
    if (m_shared) {
        EventLock lock(&m_shared->mutex);
        if (lock.held() && m_shared->handles > 0 && --m_shared->handles == 0) {
            m_shared->removed = 1;
            // The name goes with the last handle; Open fails until the event is created anew.
            SharedMemory::Remove(m_name, kEventKind);
        }
    }
    m_shared = nullptr;
    m_name.clear();
    m_memory.Close();
}

bool NamedEvent::Set()
{
    if (!m_shared)
        return false;
    EventLock lock(&m_shared->mutex);
    if (!lock.held())
        return false;
    m_shared->signalled = 1;
    return pthread_cond_broadcast(&m_shared->condition) == 0;
}

bool NamedEvent::Reset()
{
    if (!m_shared)
        return false;
    EventLock lock(&m_shared->mutex);
    if (!lock.held())
        return false;
    m_shared->signalled = 0;
    return true;
}

bool NamedEvent::Pulse()
{
    if (!m_shared)
        return false;
    EventLock lock(&m_shared->mutex);
    if (!lock.held())
        return false;
    if (m_shared->manualReset) {
        // Every thread waiting now sees the counter move; the event itself stays reset.
        ++m_shared->pulses;
        m_shared->signalled = 0;
    } else if (m_shared->waiters > 0) {
        // One waiter takes the signal and resets the event as it leaves.
        m_shared->signalled = 1;
    } else {
        return true;
    }
    return pthread_cond_broadcast(&m_shared->condition) == 0;
}

NamedEvent::WaitResult NamedEvent::Wait(int timeoutMs)
{
    if (!m_shared)
        return WaitResult::Failed;
    // A wait without limit may wait for the mutex without limit too.
    EventLock lock(&m_shared->mutex, timeoutMs < 0 ? -1 : kLockPatienceMs);
    if (!lock.held())
        return WaitResult::Failed;
    Shared& shared = *m_shared;
    const std::uint64_t pulses = shared.pulses;
    if (!shared.signalled && timeoutMs != 0) {
        const timespec deadline = SharedSync::Deadline(timeoutMs < 0 ? 0 : timeoutMs);
        ++shared.waiters;
        while (!shared.signalled && shared.pulses == pulses) {
            if (!SharedSync::Wait(&shared.condition, &shared.mutex,
                                  timeoutMs < 0 ? nullptr : &deadline))
                break;
        }
        --shared.waiters;
    }
    if (shared.signalled) {
        if (!shared.manualReset)
            shared.signalled = 0;
        return WaitResult::Signalled;
    }
    return shared.pulses != pulses ? WaitResult::Signalled : WaitResult::TimedOut;
}

} // namespace platform

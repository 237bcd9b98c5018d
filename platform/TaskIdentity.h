#pragma once
// A process or a thread of this computer known by its id and the time it started, so that an id
// the kernel hands out again to a task started later is not taken for the one that ended. Plain
// POSIX (it reads /proc), no Qt: the client library links it too.

#include <cstdint>

namespace platform {

class TaskIdentity
{
public:
    TaskIdentity() = default;
    TaskIdentity(std::uint32_t id, std::uint64_t startTime) : m_id(id), m_startTime(startTime) {}

    // The task of that id (a process id or a thread id) as it runs now: its start time read from
    // /proc (0 when it cannot be read). An id of 0 gives the unknown task.
    static TaskIdentity Of(std::uint32_t id);
    // The calling thread, and the calling process.
    static TaskIdentity CallingThread();
    static TaskIdentity CallingProcess();

    std::uint32_t Id() const { return m_id; }
    // In clock ticks since the computer started; 0 when unknown (it is then not compared).
    std::uint64_t StartTime() const { return m_startTime; }
    bool IsKnown() const { return m_id != 0; }

    // The same task: the same id and, where both start times are known, the same start time.
    bool IsSame(std::uint32_t id, std::uint64_t startTime) const
    {
        return m_id == id && (m_startTime == 0 || startTime == 0 || m_startTime == startTime);
    }

    // The task still runs as this user's (its effective user id, which the kernel tells for a
    // task that turned dumping off as well): an id that is gone, a task that has ended and waits
    // to be reaped, one of another user, or one started at another time than the one recorded
    // (the id was handed out again) does not.
    bool IsRunning() const;

private:
    std::uint32_t m_id = 0;
    std::uint64_t m_startTime = 0;
};

} // namespace platform

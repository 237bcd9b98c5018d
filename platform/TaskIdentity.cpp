#include "platform/TaskIdentity.h"

#include <cerrno>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// What /proc/ID/stat tells of a task: its state letter and start time.
struct ProcEntry
{
    char state = 0;
    std::uint64_t startTime = 0;
};

// Reads a small file of /proc whole; false when it is not there (errno tells why).
bool ReadProcFile(const char* path, char* text, std::size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, text, size - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = 0;
    return true;
}

// False when /proc has no entry of that id (or cannot be read).
bool ReadProcEntry(std::uint32_t id, ProcEntry& entry)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", id);
    char line[1024];
    if (!ReadProcFile(path, line, sizeof line))
        return false;
    // The fields after the command name, which is in parentheses and may itself hold ") ":
    // state is the third field, the start time the twenty-second.
    const char* end = std::strrchr(line, ')');
    if (!end || end[1] != ' ')
        return false;
    entry.state = end[2];
    const char* field = end + 2;
    for (int number = 3; number < 22 && field; ++number) {
        field = std::strchr(field, ' ');
        if (field)
            ++field;
    }
    entry.startTime = field ? std::strtoull(field, nullptr, 10) : 0;
    return true;
}

// The user the task runs as (its effective user id), from the "Uid:" line of /proc/ID/status.
// The owner of the task's /proc entries is no answer: for a task that turned dumping off (as
// programs that keep secrets do) the kernel gives them to root.
bool ReadProcUser(std::uint32_t id, uid_t& user)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/status", id);
    char text[4096];
    if (!ReadProcFile(path, text, sizeof text))
        return false;
    const char* line = std::strstr(text, "\nUid:");
    if (!line)
        return false;
    // "Uid:" real, effective, saved and file-system user ids.
    char* after = nullptr;
    std::strtoul(line + 5, &after, 10);
    const char* effective = after;
    const unsigned long value = std::strtoul(effective, &after, 10);
    if (after == effective)
        return false;
    user = static_cast<uid_t>(value);
    return true;
}

} // namespace

TaskIdentity TaskIdentity::Of(std::uint32_t id)
{
    if (id == 0)
        return {};
    ProcEntry entry;
    return TaskIdentity(id, ReadProcEntry(id, entry) ? entry.startTime : 0);
}

TaskIdentity TaskIdentity::CallingThread()
{
    // A thread's start time never changes: read once per thread (again in the child of a fork,
    // whose thread has an id of its own).
    thread_local TaskIdentity self;
    const auto id = static_cast<std::uint32_t>(::gettid());
    if (self.m_id != id)
        self = Of(id);
    return self;
}

TaskIdentity TaskIdentity::CallingProcess()
{
    return Of(static_cast<std::uint32_t>(::getpid()));
}

bool TaskIdentity::IsRunning() const
{
    if (m_id == 0)
        return false;
    ProcEntry entry;
    if (ReadProcEntry(m_id, entry)) {
        uid_t user = 0;
        return entry.state != 'Z' && entry.state != 'X' && IsSame(m_id, entry.startTime)
            && ReadProcUser(m_id, user) && user == ::getuid();
    }
    if (errno == ENOENT && ::access("/proc/self/stat", R_OK) == 0)
        return false;
    // Without /proc: the signal test, which tells neither a task waiting to be reaped nor its
    // start time; another user's task refuses the signal.
    return ::kill(static_cast<pid_t>(m_id), 0) == 0;
}

} // namespace platform

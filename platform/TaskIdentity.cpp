#include "platform/TaskIdentity.h"

#include <cerrno>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What /proc tells of a task: its state letter and start time, and the user it runs as.
struct ProcEntry
{
    char state = 0;
    std::uint64_t startTime = 0;
    uid_t owner = 0;
};

// False when /proc has no entry of that id (or cannot be read).
bool ReadProcEntry(std::uint32_t id, ProcEntry& entry)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", id);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    char line[1024];
    const ssize_t size = ::fstat(fd, &info) == 0 ? ::read(fd, line, sizeof line - 1) : -1;
    ::close(fd);
    if (size <= 0)
        return false;
    line[size] = 0;
    entry.owner = info.st_uid;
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
    if (ReadProcEntry(m_id, entry))
        return entry.state != 'Z' && entry.state != 'X' && entry.owner == ::getuid()
            && IsSame(m_id, entry.startTime);
    if (errno == ENOENT && ::access("/proc/self/stat", R_OK) == 0)
        return false;
    // Without /proc: the signal test, which tells neither a task waiting to be reaped nor its
    // start time; another user's task refuses the signal.
    return ::kill(static_cast<pid_t>(m_id), 0) == 0;
}

} // namespace platform

#pragma once
// A window socket that takes connections but never answers: a request sent to it waits for ever,
// and the caller holds the memory lock meanwhile (as a program stopped inside a call does).

#include "common/hllapi/HllSharedArea.h"
#include "platform/RemoteWindowClient.h"
#include "platform/RobustMutex.h"

#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class SilentWindow
{
public:
    // The window's handle, for a session record's FrameWindow.
    static constexpr std::uint32_t kHandle = 777;

    bool Listen()
    {
        const std::string path =
            platform::RemoteWindowClient::SocketPath(hllshared::kFrameWindowClass, kHandle);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return m_fd >= 0 && !path.empty()
            && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_fd, 8) == 0;
    }
    // True once some thread of some process holds the memory lock (a call to this window does
    // from its start on).
    static bool LockIsHeld()
    {
        platform::RobustMutex lock;
        if (!lock.CreateOrOpen(hllshared::kMemoryLockName))
            return false;
        if (lock.Lock(0) == platform::RobustMutex::LockResult::TimedOut)
            return true;
        lock.Unlock();
        return false;
    }

    // True once a caller came to the window (its connection waits, never taken) and the lock is
    // held: the caller is inside its call. The lock alone may be held a moment by anyone.
    bool CallerHoldsTheLock() const
    {
        pollfd waiting{m_fd, POLLIN, 0};
        return m_fd >= 0 && ::poll(&waiting, 1, 0) == 1 && LockIsHeld();
    }

    ~SilentWindow()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};

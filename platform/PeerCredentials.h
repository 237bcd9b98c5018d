#pragma once
// Who is at the other end of a connected local socket, as the kernel tells it (SO_PEERCRED).
// Plain POSIX.

#include <cstdint>

namespace platform {

class PeerCredentials
{
public:
    // The peer on the connected Unix-domain socket runs under this process's user id.
    static bool IsThisUser(int socketFd);
    // The id of the peer's process (as this process's namespace sees it); 0 when the kernel does
    // not tell it (a peer in another namespace, or no peer).
    static std::uint32_t ProcessId(int socketFd);
};

} // namespace platform

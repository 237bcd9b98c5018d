#pragma once
// Who is at the other end of a connected local socket, as the kernel tells it (SO_PEERCRED).
// Plain POSIX.

namespace platform {

class PeerCredentials
{
public:
    // The peer on the connected Unix-domain socket runs under this process's user id.
    static bool IsThisUser(int socketFd);
};

} // namespace platform

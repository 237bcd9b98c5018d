/*
 * Asks the kernel for the peer's credentials through one helper, whose failure the public queries
 * turn into false or 0.
 */
#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

bool Read(int socketFd, ucred& credentials)
{
    socklen_t length = sizeof(credentials);
    // The kernel recorded these when the connection was made; a later change of the peer's user id
    // does not show.
    return socketFd >= 0
        && ::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && length == sizeof(credentials);
}

} // namespace

bool PeerCredentials::IsThisUser(int socketFd)
{
    ucred credentials {};
    return Read(socketFd, credentials) && credentials.uid == ::getuid();
}

std::uint32_t PeerCredentials::ProcessId(int socketFd)
{
    ucred credentials {};
    // pid is signed, so it is checked before the cast.
    return Read(socketFd, credentials) && credentials.pid > 0
        ? static_cast<std::uint32_t>(credentials.pid)
        : 0;
}

} // namespace platform

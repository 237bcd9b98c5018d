#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool PeerCredentials::IsThisUser(int socketFd)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    return socketFd >= 0
        && ::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && length == sizeof(credentials) && credentials.uid == ::getuid();
}

} // namespace platform

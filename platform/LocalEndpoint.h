#pragma once
// Unix-domain stream sockets at a path in a private folder: listening on one and connecting to
// one, each with the checks every local endpoint of this suite makes. Plain POSIX, no Qt:
// libraries that customer programs load use it.

#include <cstddef>
#include <string>

namespace platform {

class LocalEndpoint
{
public:
    // A connected, blocking socket to the path, or -1 when nobody listens there, the peer does not
    // run under this user's id (SO_PEERCRED), or a listener that takes no connection (its queue
    // full) has not taken this one within timeoutMs (-1: no limit).
    static int Connect(const std::string& path, int timeoutMs = -1);
    // A non-blocking socket listening at the path, its file closed to everyone but this user
    // (mode 0600); -1 when the path is too long or taken, or the socket cannot listen. Whatever
    // is at the path stays: the caller decides whether a socket left there may go.
    static int Listen(const std::string& path, int backlog);
    // A connection waiting on a listening socket whose peer runs under this user's id, made
    // non-blocking; -1 when none is waiting. Peers of other users are closed unanswered on the
    // way.
    static int Accept(int listeningFd);
    // Sends every byte on a blocking socket (no SIGPIPE); false when the connection broke.
    static bool SendAll(int fd, const void* data, std::size_t size);
    // Waits up to timeoutMs (-1: no limit) for bytes and reads what came, at most size bytes:
    // the count, 0 when the peer closed, -1 on a time-out or error.
    static long ReceiveSome(int fd, void* data, std::size_t size, int timeoutMs);
};

} // namespace platform

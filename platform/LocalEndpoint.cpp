#include "platform/LocalEndpoint.h"

#include "platform/PeerCredentials.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A non-blocking Unix-domain stream socket and the path's address for it; -1 when the path does
// not fit an address or no socket can be made.
int openSocket(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

} // namespace

int LocalEndpoint::Connect(const std::string& path, int timeoutMs)
{
    // Non-blocking while connecting: a listener whose queue is full refuses at once (EAGAIN)
    // instead of holding the caller, and the attempt is made again until the time-out.
    sockaddr_un address;
    const int fd = openSocket(path, address);
    if (fd < 0)
        return -1;
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            break;
        if (errno == EINTR)
            continue;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (errno != EAGAIN || (timeoutMs >= 0 && waited >= timeoutMs)) {
            ::close(fd);
            return -1;
        }
        ::usleep(5000);
    }
    if (!PeerCredentials::IsThisUser(fd)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int LocalEndpoint::Listen(const std::string& path, int backlog)
{
    sockaddr_un address;
    const int fd = openSocket(path, address);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // Connecting needs write permission on the socket file: only this user has it.
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

int LocalEndpoint::Accept(int listeningFd)
{
    for (;;) {
        const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return -1;
        }
        if (PeerCredentials::IsThisUser(fd))
            return fd;
        ::close(fd);   // another user: no answer at all
    }
}

bool LocalEndpoint::SendAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

long LocalEndpoint::ReceiveSome(int fd, void* data, std::size_t size, int timeoutMs)
{
    for (;;) {
        pollfd readable {fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : long(n);
    }
}

} // namespace platform

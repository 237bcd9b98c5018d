#include "platform/RemoteWindowClient.h"

#include "platform/PeerCredentials.h"
#include "platform/RemoteWindowMessage.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedSync.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes the socket when it goes.
class ClientSocket
{
public:
    ClientSocket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~ClientSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Connects to the window's socket; true when a peer of this user id took the connection.
bool connectToWindow(const ClientSocket& socket, std::string_view windowClass,
                     std::uint32_t handle)
{
    const std::string path = RemoteWindowClient::SocketPath(windowClass, handle);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socket.fd() < 0 || path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int result;
    do
        result = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    return PeerCredentials::IsThisUser(socket.fd());
}

// Milliseconds left until the deadline (-1: no deadline), 0 when it has passed.
int remainingMs(const timespec* deadline)
{
    if (!deadline)
        return -1;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (deadline->tv_sec - now.tv_sec) * 1000LL
        + (deadline->tv_nsec - now.tv_nsec) / 1000000LL;
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

std::string RemoteWindowClient::SocketPath(std::string_view windowClass, std::uint32_t handle)
{
    const std::string folder = RuntimeFolder::Path();
    if (folder.empty())
        return {};
    return folder + "/" + std::string(windowClass) + "-" + std::to_string(handle);
}

bool RemoteWindowClient::Exists(std::string_view windowClass, std::uint32_t handle)
{
    ClientSocket socket;
    return handle != 0 && connectToWindow(socket, windowClass, handle);
}

std::optional<std::int64_t> RemoteWindowClient::Send(std::string_view windowClass,
                                                     std::uint32_t handle, std::uint32_t msg,
                                                     std::uint64_t wParam, std::int64_t lParam,
                                                     int timeoutMs)
{
    ClientSocket socket;
    if (handle == 0 || !connectToWindow(socket, windowClass, handle))
        return std::nullopt;
    const timespec deadlineValue = SharedSync::Deadline(timeoutMs < 0 ? 0 : timeoutMs);
    const timespec* deadline = timeoutMs < 0 ? nullptr : &deadlineValue;

    const RemoteWindowMessage::Request request {RemoteWindowMessage::kRequestMagic, msg, wParam,
                                                lParam};
    const auto* out = reinterpret_cast<const char*>(&request);
    std::size_t sent = 0;
    while (sent < sizeof(request)) {
        const ssize_t n = ::send(socket.fd(), out + sent, sizeof(request) - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        sent += static_cast<std::size_t>(n);
    }

    RemoteWindowMessage::Reply reply {};
    auto* in = reinterpret_cast<char*>(&reply);
    std::size_t received = 0;
    while (received < sizeof(reply)) {
        pollfd readable {socket.fd(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        const ssize_t n = ::recv(socket.fd(), in + received, sizeof(reply) - received, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        received += static_cast<std::size_t>(n);
    }
    if (reply.magic != RemoteWindowMessage::kReplyMagic)
        return std::nullopt;
    return reply.result;
}

} // namespace platform

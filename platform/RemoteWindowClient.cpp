/*
 * Carries one message to a window in another process and brings back its result, over a
 * Unix-domain socket opened for that message alone. Class and handle give the socket's path; a
 * fixed-size request goes out and a fixed-size reply is read until complete. No state is kept
 * between calls, and a failure at any step comes back as an empty result, without telling which
 * step it was.
 */
#include "platform/RemoteWindowClient.h"

#include "platform/LocalEndpoint.h"
#include "platform/RemoteWindowMessage.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedSync.h"

#include <ctime>
#include <unistd.h>

namespace platform {

namespace {

// Connects to the window's socket and closes it when it goes; open() when a peer of this user id
// took the connection.
class ClientSocket
{
public:
    // Handle 0 stands for no window: no path is built and no connection tried, and the socket
    // simply isn't open.
    ClientSocket(std::string_view windowClass, std::uint32_t handle, int timeoutMs = -1)
        : m_fd(handle == 0 ? -1
                           : LocalEndpoint::Connect(
                                 RemoteWindowClient::SocketPath(windowClass, handle), timeoutMs))
    {
    }
    ~ClientSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;
    bool open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Milliseconds left until the deadline (-1: no deadline), 0 when it has passed.
int remainingMs(const timespec* deadline)
{
    if (!deadline)
        return -1;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still add up: from 11.9 s to a deadline at 12.1 s
    // gives 1000 - 800 = 200 ms.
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
    // The connection is the whole test: the temporary closes it again at once, with no request
    // sent.
    return ClientSocket(windowClass, handle).open();
}

std::optional<std::int64_t> RemoteWindowClient::Send(std::string_view windowClass,
                                                     std::uint32_t handle, std::uint32_t msg,
                                                     std::uint64_t wParam, std::int64_t lParam,
                                                     int timeoutMs)
{
    const ClientSocket socket(windowClass, handle, timeoutMs);
    if (!socket.open())
        return std::nullopt;
    // A fixed moment, not a duration, so a reply arriving in pieces can't renew the time-out with
    // each piece. A negative time-out leaves the pointer null, and the value computed from 0 goes
    // unused.
    const timespec deadlineValue = SharedSync::Deadline(timeoutMs < 0 ? 0 : timeoutMs);
    const timespec* deadline = timeoutMs < 0 ? nullptr : &deadlineValue;

    const RemoteWindowMessage::Request request {RemoteWindowMessage::kRequestMagic, msg, wParam,
                                                lParam};
    if (!LocalEndpoint::SendAll(socket.fd(), &request, sizeof(request)))
        return std::nullopt;

    RemoteWindowMessage::Reply reply {};
    auto* in = reinterpret_cast<char*>(&reply);
    std::size_t received = 0;
    // A stream socket may deliver part of the reply: after a first read of 4 bytes, the next one
    // writes at offset 4 and asks for 4 fewer.
    while (received < sizeof(reply)) {
        const long n = LocalEndpoint::ReceiveSome(socket.fd(), in + received,
                                                  sizeof(reply) - received, remainingMs(deadline));
        if (n <= 0)
            return std::nullopt;
        received += static_cast<std::size_t>(n);
    }
    if (reply.magic != RemoteWindowMessage::kReplyMagic)
        return std::nullopt;
    return reply.result;
}

} // namespace platform

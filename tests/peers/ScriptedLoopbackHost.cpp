/*
 * Start binds a loopback socket to a port the system picks and hands it to a thread, which accepts
 * one connection, gives its reads a short timeout and runs the script. The waits here are cut into
 * slices of 100 ms, so that Stop, which sets the flag and joins the thread, is noticed soon. Both
 * sockets are closed only after that join, because the thread uses them until it ends.
 */
#include "tests/peers/ScriptedLoopbackHost.h"

#include "tests/peers/PeerPatience.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How long one blocking read of the connection waits before it looks at the stop flag.
constexpr unsigned kReadSliceMs = 100;

} // namespace

ScriptedLoopbackHost::~ScriptedLoopbackHost()
{
    Stop();
    if (m_connection >= 0)
        ::close(m_connection);
    if (m_listener >= 0)
        ::close(m_listener);
}

void ScriptedLoopbackHost::Start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0
        || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Set only when all four calls succeeded: a failed start leaves the port at 0 and no thread to
    // join.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

void ScriptedLoopbackHost::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool ScriptedLoopbackHost::WaitReadable(int descriptor) const
{
    for (std::uint32_t waited = 0; waited < kWaitMs && !m_stop; waited += 100) {
        pollfd wanted {descriptor, POLLIN, 0};
        if (::poll(&wanted, 1, 100) > 0)
            return true;
    }
    return false;
}

long ScriptedLoopbackHost::ReceiveSome(char* buffer, unsigned long size) const
{
    // The connection's reads give up after kReadSliceMs (Serve), so the stop is seen.
    for (std::uint32_t waited = 0; waited < kWaitMs && !m_stop; waited += kReadSliceMs) {
        const ssize_t got = ::recv(m_connection, buffer, size, 0);
        if (got > 0) {
            m_heard += std::uint64_t(got);
            return long(got);
        }
        // Zero means the client closed its side; a timeout or an interrupted call just begins the
        // next slice.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return -1;
    }
    return -1;
}

void ScriptedLoopbackHost::Serve()
{
    if (!WaitReadable(m_listener)) {
        m_failure = "no connection";
    } else if ((m_connection = ::accept(m_listener, nullptr, nullptr)) < 0) {
        m_failure = "accept failed";
    } else {
        const timeval slice {0, kReadSliceMs * 1000};
        ::setsockopt(m_connection, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
        m_failure = Run();
    }
    // Set after m_failure, so that a test that sees the flag also sees the final reason.
    m_finished = true;
    // Open until the test is done with the session.
    while (!m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

/*
 * Accepts connections on a thread of its own until an eventfd is written. That thread runs the
 * owner's callback itself, so the next connection waits until the callback returns. The destructor
 * joins the thread before it closes the two descriptors the thread polls.
 */
#include "tests/peers/LoopbackAcceptor.h"

#include "tests/peers/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

LoopbackAcceptor::LoopbackAcceptor(std::function<void(int client)> onClient) : m_onClient(std::move(onClient))
{
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in address{};
    m_listener = peers::listenOnLoopback(address);
    if (m_listener < 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

LoopbackAcceptor::~LoopbackAcceptor()
{
    Stop();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    if (m_listener >= 0)
        ::close(m_listener);
}

void LoopbackAcceptor::Stop()
{
    const std::uint64_t one = 1;
    // Nothing in this class reads the count back, so the descriptor stays readable for every other
    // waiter too.
    [[maybe_unused]] const ssize_t wrote = ::write(m_stopFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackAcceptor::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // The stop is checked before the accept: with both descriptors ready, the pending
        // connection is not taken.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            m_onClient(client);
    }
}

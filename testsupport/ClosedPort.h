#pragma once
// A TCP port where nothing listens, held for as long as the object lives by a socket bound there
// that never listens: connections to it are refused and the system hands it to no other program
// (a peer of a test running at the same time).
//
// ForOwnListener holds it on every address with SO_REUSEADDR: a listener of the program under
// test that sets SO_REUSEADDR as well can still take it (a server given the port in its
// settings), while it stays out of every other program's reach.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ClosedPort
{
public:
    enum Use { Refused, ForOwnListener };

    explicit ClosedPort(Use use = Refused)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(use == Refused ? INADDR_LOOPBACK : INADDR_ANY);
        socklen_t length = sizeof address;
        const int yes = 1;
        if (use == ForOwnListener && m_socket >= 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (m_socket >= 0
            && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ClosedPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be bound.
    unsigned port() const { return m_port; }

private:
    int m_socket = -1;
    unsigned m_port = 0;
};

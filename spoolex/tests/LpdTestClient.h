#pragma once
// An LPD client on loopback driven byte by byte by the test: it connects to the server under
// test, writes pieces and waits until the server has read each one (so each piece is one receive
// of the server), collects the answers and closes or resets the connection. Waits pump the GUI
// thread, where the server runs.

#include "platform/MessagePump.h"
#include "spoolex/tests/LpdTestServer.h"
#include "testsupport/Patience.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class LpdTestClient
{
public:
    // Where the client's connection comes from: the system's port, or a privileged one (below
    // 1024, which only the superuser may open; RFC 1179's clients running as root use one).
    enum class SourcePort { Any, Privileged };

    // A receive buffer size (0: the system's) makes the server's answers wait in its queue.
    // A source address (host order; 0: the system's) sends from another loopback address.
    explicit LpdTestClient(LpdTestServer& server, int receiveBuffer = 0, std::uint32_t from = 0,
                           SourcePort sourcePort = SourcePort::Any)
        : m_server(server)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A privileged port another connection holds, or that waits out its last connection,
        // gives way to the next one down.
        for (unsigned port = 1023; !m_connected && port >= 600; --port) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (receiveBuffer > 0)
                ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            const bool privileged = sourcePort == SourcePort::Privileged;
            if (from != 0 || privileged) {
                sockaddr_in source{};
                source.sin_family = AF_INET;
                source.sin_addr.s_addr = htonl(from);
                source.sin_port = htons(privileged ? std::uint16_t(port) : 0);
                if (::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0
                    && privileged) {
                    // Only the superuser may: no other port will do.
                    if (errno == EACCES)
                        break;
                    continue;
                }
            }
            m_connected =
                ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (!privileged)
                break;
        }
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        int nonBlocking = 1;
        ::ioctl(m_fd, FIONBIO, &nonBlocking);
        // The server has taken the connection.
        platform::pumpUntil([&] { return !server.connections.empty(); }, kPatience);
    }
    ~LpdTestClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LpdTestClient(const LpdTestClient&) = delete;
    LpdTestClient& operator=(const LpdTestClient&) = delete;

    bool connected() const { return m_connected; }
    int handle() const { return m_fd; }

    // Writes the bytes and waits until the server has read them all.
    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        bool failed = false;
        platform::pumpUntil(
            [&] {
                readAvailable();
                if (done < bytes.size()) {
                    const ssize_t sent = ::send(m_fd, bytes.constData() + done,
                                                std::size_t(bytes.size() - done), MSG_NOSIGNAL);
                    if (sent > 0)
                        done += sent;
                    failed = sent < 0 && errno != EAGAIN;
                }
                return failed
                       || (done == bytes.size() && unsent() == 0 && m_server.unread() == 0
                           && m_server.unanswered() == 0);
            },
            kPatience);
        return !failed && done == bytes.size();
    }

    // Each piece as one receive of the server.
    bool sendPieces(const QList<QByteArray>& pieces)
    {
        for (const QByteArray& piece : pieces) {
            if (!send(piece))
                return false;
        }
        return true;
    }

    // Waits until at least count bytes have arrived, or the server has closed.
    QByteArray read(qsizetype count)
    {
        platform::pumpUntil([&] { return readAvailable().size() >= count || m_peerClosed; },
                            kPatience);
        return m_received;
    }

    bool waitForServerClose()
    {
        return platform::pumpUntil(
            [this] {
                readAvailable();
                return m_peerClosed;
            },
            kPatience);
    }

    // An orderly close, and a wait until the server has handled it and let the connection go
    // (others may stay open).
    void close()
    {
        readAvailable();
        const std::size_t open = m_server.connections.size();
        ::close(m_fd);
        m_fd = -1;
        platform::pumpUntil(
            [&] { return m_server.connections.empty() || m_server.connections.size() < open; },
            kPatience);
    }

    QByteArray readAvailable()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_peerClosed = m_peerClosed || got == 0;
                break;
            }
            m_received.append(buffer, qsizetype(got));
        }
        return m_received;
    }

    const QByteArray& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

private:
    int unsent() const
    {
        int count = 0;
        return ::ioctl(m_fd, SIOCOUTQNSD, &count) == 0 ? count : 0;
    }

    LpdTestServer& m_server;
    int m_fd = -1;
    bool m_connected = false;
    bool m_peerClosed = false;
    QByteArray m_received;
};

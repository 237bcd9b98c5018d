#pragma once
// The far end of a test connection: a plain BSD socket on 127.0.0.1 driven by the test itself,
// so every byte, piece and close is under the test's control. It listens on a free port, takes
// one connection and reads and writes it without blocking; waits pump the GUI thread's messages
// so that the socket under test keeps running.

#include "platform/MessagePump.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackFarEnd
{
public:
    static constexpr std::uint32_t kDeadlineMs = 10000;

    LoopbackFarEnd()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 8) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
        }
    }
    ~LoopbackFarEnd()
    {
        close();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    LoopbackFarEnd(const LoopbackFarEnd&) = delete;
    LoopbackFarEnd& operator=(const LoopbackFarEnd&) = delete;

    static sockaddr_in loopback(unsigned port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    unsigned port() const { return m_port; }
    bool connected() const { return m_connection >= 0; }

    // A connection came and waits to be taken (as the connection of a program that has ended
    // meanwhile waits in the backlog): taken now, without waiting.
    bool connectionWaiting()
    {
        if (m_connection < 0)
            m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return m_connection >= 0;
    }

    // Waits for the connection of the socket under test. What is written leaves at once (no
    // Nagle delay).
    bool accept()
    {
        const bool accepted = platform::pumpUntil(
            [this] {
                if (m_connection < 0)
                    m_connection = ::accept4(m_listener, nullptr, nullptr,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
                return m_connection >= 0;
            },
            kDeadlineMs);
        if (accepted) {
            const int on = 1;
            ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        return accepted;
    }

    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        platform::pumpUntil(
            [&] {
                const ssize_t sent = ::send(m_connection, bytes.constData() + done,
                                            std::size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (sent > 0)
                    done += sent;
                return done == bytes.size() || (sent < 0 && errno != EAGAIN);
            },
            kDeadlineMs);
        return done == bytes.size();
    }

    // Writes the bytes and returns only when the kernel has handed every one of them on, so that
    // once the socket under test has nothing left to read, it has read them all; what it sends
    // meanwhile is taken in. False once the other side is gone.
    bool writeHandedOn(const QByteArray& bytes)
    {
        qsizetype done = 0;
        bool failed = false;
        platform::pumpUntil(
            [&] {
                readAvailable();
                const ssize_t sent = ::send(m_connection, bytes.constData() + done,
                                            std::size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (sent > 0)
                    done += sent;
                failed = sent < 0 && errno != EAGAIN;
                return failed || (done == bytes.size() && unsent() == 0);
            },
            kDeadlineMs);
        return !failed && done == bytes.size() && unsent() == 0;
    }

    // Everything that has arrived so far, taken out of the socket.
    QByteArray readAvailable()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_peerClosed = m_peerClosed || got == 0;
                break;
            }
            m_received.append(buffer, qsizetype(got));
        }
        return m_received;
    }

    // Waits until at least `count` bytes have arrived in all; returns all of them.
    QByteArray read(qsizetype count)
    {
        platform::pumpUntil([&] { return readAvailable().size() >= count || m_peerClosed; },
                            kDeadlineMs);
        return m_received;
    }

    // Waits for the orderly close of the socket under test.
    bool waitForPeerClose()
    {
        return platform::pumpUntil(
            [this] {
                readAvailable();
                return m_peerClosed;
            },
            kDeadlineMs);
    }

    void clearReceived() { m_received.clear(); }

    // An orderly close: what the socket under test sent is taken in first (unread bytes would
    // turn the close into a reset).
    void close()
    {
        if (m_connection >= 0) {
            readAvailable();
            ::close(m_connection);
        }
        m_connection = -1;
    }

    // Closes with a reset instead of an orderly close.
    void reset()
    {
        linger option{1, 0};
        ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        if (m_connection >= 0)
            ::close(m_connection);
        m_connection = -1;
    }

private:
    // Bytes still waiting in the send queue (not yet handed on).
    int unsent() const
    {
        int count = 0;
        return ::ioctl(m_connection, SIOCOUTQNSD, &count) == 0 ? count : 0;
    }

    int m_listener = -1;
    int m_connection = -1;
    unsigned m_port = 0;
    bool m_peerClosed = false;
    QByteArray m_received;
};

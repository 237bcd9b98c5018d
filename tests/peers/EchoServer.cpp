/*
 * Accepts loopback connections and echoes their bytes, driven by socket notifications. Received
 * data joins the connection's pending buffer, flush sends what the socket takes, and onSend
 * flushes again for the rest.
 */
#include "tests/peers/EchoServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

EchoServer::EchoServer(bool ipv6)
{
    const int family = ipv6 ? AF_INET6 : AF_INET;
    if (!createFamily(family, SOCK_STREAM, 0, platform::FD_ACCEPT))
        return;
    bool bound = false;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bound = bind(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    QString name;
    unsigned port = 0;
    // The address was zeroed, so bind asked for port 0 and the system chose a free one, read back
    // here. If a step fails, m_port stays 0.
    if (bound && listen(8) && sockName(name, port))
        m_port = port;
}

EchoServer::~EchoServer() = default;

void EchoServer::onAccept(int error)
{
    if (error != 0)
        return;
    auto connection = std::make_unique<Connection>();
    if (accept(*connection)) {
        // Accepted connections are kept until the server is destroyed.
        m_connections.push_back(std::move(connection));
        ++m_accepted;
    }
}

void EchoServer::Connection::onReceive(int)
{
    std::uint32_t count = 0;
    if (!readableBytes(count) || count == 0)
        return;
    QByteArray chunk(qsizetype(count), '\0');
    const int got = receive(chunk.data(), int(count));
    if (got <= 0)
        return;
    m_pending += chunk.left(got);
    flush();
}

void EchoServer::Connection::onSend(int)
{
    flush();
}

void EchoServer::Connection::flush()
{
    if (m_pending.isEmpty())
        return;
    const int sent = send(m_pending.constData(), int(m_pending.size()));
    // A send may be partial: with 10 bytes pending and 4 sent, the last 6 stay, in order. A failed
    // send removes nothing.
    if (sent > 0)
        m_pending.remove(0, sent);
}

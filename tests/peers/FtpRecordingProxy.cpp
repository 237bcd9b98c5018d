/*
 * Copies server replies to the client unchanged, while client bytes are gathered into CRLF-ended
 * lines, recorded and then sent on. One loop serves both directions until either side closes, a
 * send fails or the acceptor is stopped. The command list has its own lock, so it can be read
 * during a relay.
 */
#include "tests/peers/FtpRecordingProxy.h"

#include "tests/peers/LoopbackSockets.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FtpRecordingProxy::FtpRecordingProxy(unsigned serverPort)
    : m_serverPort(serverPort), m_acceptor([this](int client) {
          // Counted before the server is contacted, so a failed connect still counts.
          ++m_connections;
          Relay(client);
          ::close(client);
      })
{
}

FtpRecordingProxy::~FtpRecordingProxy()
{
    m_acceptor.Stop();
}

QStringList FtpRecordingProxy::commands() const
{
    const std::lock_guard lock(m_mutex);
    return m_commands;
}

void FtpRecordingProxy::Relay(int client)
{
    const int server = peers::connectTo(INADDR_LOOPBACK, m_serverPort);
    if (server < 0)
        return;
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        // The poll has no time-out; the stop descriptor is what wakes an idle relay.
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_acceptor.stopFd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            break;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0 || !peers::sendAll(client, buffer, n))
                break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // A read may end inside a line: after "PWD\r\nCW", PWD goes out and "CW" waits for
            // more.
            pending.append(buffer, n);
            bool sent = true;
            for (qsizetype end = pending.indexOf("\r\n"); end >= 0 && sent; end = pending.indexOf("\r\n")) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                {
                    // Recorded before the host is cut off, and unlocked before the send, which may
                    // block.
                    const std::lock_guard lock(m_mutex);
                    m_commands << QString::fromLatin1(line);
                }
                // The proxy's own part of the login: the host after '@' is where it connects.
                if (line.startsWith("USER ") && line.contains('@'))
                    line.truncate(line.lastIndexOf('@'));
                line += "\r\n";
                sent = peers::sendAll(server, line.constData(), line.size());
            }
            if (!sent)
                break;
        }
    }
    ::close(server);
}

#include "tests/peers/PeerNetwork.h"

#include "platform/MessagePump.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

constexpr char kListenState[] = "0A"; // TCP_LISTEN in the "st" column

// Lines of /proc/net/tcp{,6}: "sl local_address rem_address st ...", the local address as
// hex address ':' hex port.
bool tableHasListener(const char* table, unsigned port)
{
    QFile file(QString::fromLatin1(table));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 4 || fields[3] != kListenState)
            continue;
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool ok = false;
        if (colon >= 0 && fields[1].mid(colon + 1).toUInt(&ok, 16) == port && ok)
            return true;
    }
    return false;
}

} // namespace

unsigned freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool isListening(unsigned port)
{
    return tableHasListener("/proc/net/tcp", port) || tableHasListener("/proc/net/tcp6", port);
}

bool waitListening(unsigned port, std::uint32_t timeoutMs)
{
    return platform::pumpUntil([port] { return isListening(port); }, timeoutMs);
}

} // namespace peers

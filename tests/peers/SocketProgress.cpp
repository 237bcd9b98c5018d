#include "tests/peers/SocketProgress.h"

// The kernel's tcp_info: the C library's copy stops before the byte counts. The two headers
// clash, so only this file includes it.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

unsigned long long SocketBytesAcknowledged(long long socket)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket), IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked))
        return 0;
    return info.tcpi_bytes_acked;
}

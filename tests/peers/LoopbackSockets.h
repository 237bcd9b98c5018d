#pragma once
// Plain sockets on 127.0.0.1 for the relays and proxies the tests put between a client and a
// peer: a listener on a port the system picks, a connect, a send of all of a block.

#include <cstdint>
#include <sys/types.h>

struct sockaddr_in;

namespace peers {

// A listening socket on 127.0.0.1 (its port in `address`), or -1.
int listenOnLoopback(sockaddr_in& address);
// A socket connected to the IPv4 address (host order) and port, or -1.
int connectTo(std::uint32_t address, unsigned port);
// Sends all of the bytes (no SIGPIPE); false when the connection failed.
bool sendAll(int fd, const char* data, ssize_t size);

} // namespace peers

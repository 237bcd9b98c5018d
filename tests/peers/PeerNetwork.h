#pragma once
// Ports on the loopback interface for peers started by the tests.

#include <cstdint>

namespace peers {

// A TCP port of 127.0.0.1 that is free now (another process could take it before the peer
// binds it; rare on a test machine).
unsigned freePort();

// Whether something listens on the TCP port (IPv4 or IPv6), as the kernel's socket tables in
// /proc/net tell: a probe connection would be taken for a client by some peers.
bool isListening(unsigned port);

// Waits, pumping the thread's messages, until something listens on the port.
bool waitListening(unsigned port, std::uint32_t timeoutMs = 10000);

} // namespace peers

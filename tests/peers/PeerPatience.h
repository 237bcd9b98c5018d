#pragma once
// How long a peer test waits for a real program (a proxy, a daemon, a TLS server) to answer: only
// reached when something is broken, so it is generous.

#include <cstdint>

inline constexpr std::uint32_t kWaitMs = 15000;

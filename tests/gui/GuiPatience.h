#pragma once
// How long a window test waits for a host or another program to answer: only reached when
// something is broken, so it is generous.

#include <cstdint>

inline constexpr std::uint32_t kHostWaitMs = 15000;

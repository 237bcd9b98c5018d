#pragma once
// How long a test waits for something that should happen at once: only reached when something is
// broken, so it is generous.

#include <cstdint>

inline constexpr std::uint32_t kPatience = 10000;    // ms

#pragma once
// How long a peer test waits for a real program (a proxy, a daemon, a TLS server) to answer: only
// reached when something is broken, so it is generous.

#include "platform/MessagePump.h"

#include <cstdint>
#include <functional>

inline constexpr std::uint32_t kWaitMs = 15000;

// Long work (a flood of records, a megabyte through a shell) takes as long as the machine's load
// makes it: pumps until `done`, and gives up only when `progress` (a count that grows while the
// work moves) has stayed the same for quietMs.
inline bool PumpWhileProgressing(const std::function<bool()>& done,
                                 const std::function<unsigned long long()>& progress,
                                 std::uint32_t quietMs = kWaitMs)
{
    for (unsigned long long seen = progress(); !platform::pumpUntil(done, quietMs);) {
        const unsigned long long now = progress();
        if (now == seen)
            return false;
        seen = now;
    }
    return true;
}

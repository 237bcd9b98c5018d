#pragma once
// Waits on the GUI thread keep the program alive: they process pending events while they wait.

#include <cstdint>
#include <functional>

namespace platform {

// Dispatches every pending event of the calling thread, then returns.
void pumpMessages();

// Keeps dispatching events until the condition holds or the time-out (milliseconds) has passed.
// Returns true when the condition held. A time-out of 0 checks the condition once after one pump.
bool pumpUntil(const std::function<bool()>& condition, std::uint32_t timeoutMs);

// Milliseconds since an arbitrary start, as a 32-bit count that wraps about every 49.7 days.
// Differences are taken unsigned: (now - then) stays right across the wrap.
std::uint32_t tickCount();

} // namespace platform

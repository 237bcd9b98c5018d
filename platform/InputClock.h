#pragma once
// InputClock: the window system's clock, by which it stamps its input events, and the moment every
// input event it made up to a time of that clock has reached the application.
//
// A decision that waits for input the user may still give (is this click the first of a double
// click?) must not rest on the event loop's own timer: on a loaded machine the timer can run
// before the event loop has read input the user made in time. On X11 the server is asked for its
// time: a property of a window of our own is changed by nothing, and the server's notice of it
// carries its time and comes after every event it made before. The wait ends once that time has
// passed the one waited for and the input read before the notice has been delivered. Without X11
// (offscreen) input is delivered as it is made, and the event loop's timer stands in.
// GUI thread only.

#include <cstdint>
#include <functional>

namespace platform {

class InputClock
{
public:
    // Runs `then` from the event loop once the clock has passed `time` + `delayMs` (`time` an input
    // event's time stamp) and every input event made before then has been delivered.
    static void AfterInput(std::uint32_t time, int delayMs, std::function<void()> then);
    // Runs `then` from the event loop once every input event made until now has been delivered,
    // with the clock's time when it was asked (0 without X11, where AfterInput waits by the
    // event loop's timer anyway).
    static void AfterPendingInput(std::function<void(std::uint32_t now)> then);
};

} // namespace platform

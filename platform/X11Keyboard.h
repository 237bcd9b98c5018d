#pragma once

#include <optional>

namespace platform {

// The X server's core keyboard: its Num Lock lock and its named indicators (the lights). The
// locks belong to the server, which toggles them itself when a lock key goes down and up; off
// X11 (offscreen, Wayland) there are none.
class X11Keyboard
{
public:
    // Whether Num Lock is locked; nothing off X11.
    static std::optional<bool> numLockLocked();
    // Locks or unlocks Num Lock; false off X11 or when the keyboard has no Num Lock modifier.
    static bool setNumLockLocked(bool locked);
    // Whether the indicator of that name ("Caps Lock", "Num Lock", "Scroll Lock") is on;
    // nothing off X11.
    static std::optional<bool> indicatorOn(const char* name);
};

} // namespace platform

#pragma once

#include <optional>

namespace platform {

// The Num Lock lock of the X server's core keyboard. The lock belongs to the server, which
// toggles it itself when the key goes down and up; off X11 (offscreen, Wayland) there is none.
class X11NumLock
{
public:
    // Whether Num Lock is locked; nothing off X11.
    static std::optional<bool> locked();
    // Locks or unlocks Num Lock; false off X11 or when the keyboard has no Num Lock modifier.
    static bool setLocked(bool locked);
};

} // namespace platform

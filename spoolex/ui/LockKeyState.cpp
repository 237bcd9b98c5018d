#include "spoolex/ui/LockKeyState.h"

#include "platform/X11Keyboard.h"

bool LockKeyState::Query(LockKeyState& state)
{
    state = LockKeyState();
    // Asked once first: off X11 nothing is known and the fields stay off.
    const std::optional<bool> caps = platform::X11Keyboard::indicatorOn("Caps Lock");
    if (!caps)
        return false;
    state.caps = *caps;
    state.num = platform::X11Keyboard::indicatorOn("Num Lock").value_or(false);
    state.scroll = platform::X11Keyboard::indicatorOn("Scroll Lock").value_or(false);
    return true;
}

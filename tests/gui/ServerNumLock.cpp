/*
 * Looks up which modifier bit the keyboard map gives Num Lock, then tests that bit among the
 * locked modifiers.
 */
#include "tests/gui/ServerNumLock.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

std::optional<bool> serverNumLockLocked()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<bool> locked;
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    XkbStateRec state {};
    // A mask of 0 means no modifier carries Num Lock: the answer stays empty, not false.
    if (mask != 0 && XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        locked = (state.locked_mods & mask) != 0;
    XCloseDisplay(display);
    return locked;
}

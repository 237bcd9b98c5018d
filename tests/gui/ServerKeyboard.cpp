#include "tests/gui/ServerKeyboard.h"

#include <X11/Xlib.h>

std::optional<bool> serverKeyboardHeld()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    // Another client's grab, or the keyboard frozen by one, refuses this one.
    const int taken = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                    GrabModeAsync, CurrentTime);
    if (taken == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    return taken != GrabSuccess;
}

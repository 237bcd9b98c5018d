#pragma once
// The keyboard's lock keys as the X server's indicators show them (Caps Lock, Num Lock and
// Scroll Lock), for the status bar's indicator panes, read from the X server's keyboard;
// on any other platform (offscreen, Wayland without X) nothing is known.

class LockKeyState
{
public:
    bool caps = false;
    bool num = false;
    bool scroll = false;

    // The current state; false when it cannot be asked for (the fields stay off).
    static bool Query(LockKeyState& state);
};

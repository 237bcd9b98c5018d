#pragma once
// What a WinHLLAPI client has done to a session's keyboard. The WinHLLAPI server sets it; the
// session's key path reads it before any key reaches the terminal family.

struct HllKeyboardState
{
    // The client reserved the keyboard: the user's keys are refused.
    bool reserved = false;
    // The client itself is sending keys: they pass the intercept.
    bool sending = false;
    // The intercept takes only keys that send an AID.
    bool aidOnly = false;
    // A Keystroke Intercept is active: keys go to the client instead of the host.
    bool intercepting = false;
};

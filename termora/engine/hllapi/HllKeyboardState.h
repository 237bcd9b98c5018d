#pragma once
// What WinHLLAPI clients have done to a session's keyboard. The WinHLLAPI server sets it; the
// session's key path reads it before any key reaches the terminal family. (The keystroke
// intercepts are the server's, one for each program that started one.)

struct HllKeyboardState
{
    // A client reserved the keyboard: the user's keys are refused.
    bool reserved = false;
    // A client itself is sending keys: they pass the intercepts.
    bool sending = false;
};
